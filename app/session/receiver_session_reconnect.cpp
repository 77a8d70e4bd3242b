// The automatic reconnect after a lost connection: its worker, its notice,
// the replay of the stream that ran, and the return to the search page.
#include "app/session/main_system_side.h"
#include "app/session/play_state.h"
#include "app/session/receiver_session.h"
#include "platform/clock.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_environment.h"
#include "ui/dialogs/dialog_runner.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

constexpr uint64_t kReconnectWindowMs = 26000;
constexpr uint32_t kReconnectStepMs = 1000;
constexpr uint32_t kReplayPauseMs = 4000;

}  // namespace

void ReceiverSession::WorkerWait(uint32_t ms) {
    if (m_services.workerWait) {
        m_services.workerWait(ms);
    } else {
        platform::SleepMs(ms);
    }
}

void ReceiverSession::StartReconnect() {
    if (!m_client || m_lastAddress == 0 || m_reconnectRunning.exchange(true)) {
        return;
    }
    m_reconnectStop = false;
    m_reconnectFinished = false;
    ++m_reconnectStarts;
    if (!m_workers.Start("reconnect", [this, address = m_lastAddress, user = m_lastUser,
                                       code = m_client->loginCode, state = m_replayState] {
            ReconnectThread(address, user, code, state);
        })) {
        m_reconnectFinished = true;
        m_reconnectRunning = false;
    }
}

void ReceiverSession::CancelReconnect() {
    m_reconnectStop = true;
    ResetToSearchPage();
}

void ReceiverSession::ReconnectThread(uint32_t address, std::string user, std::string code,
                                      uint32_t playState) {
    const uint64_t start = platform::NowMs();
    while (!m_reconnectStop && platform::NowMs() - start < kReconnectWindowMs) {
        DevAnnounce record;
        if (m_client->ConnectToDeviceThruIP(address, &record, 10) < 0) {
            WorkerWait(kReconnectStepMs);  // not hammering a receiver that is away
            continue;
        }
        if (m_client->Login(address, user.c_str(), code.c_str()) >= 0 && Replay(playState)) {
            m_reconnected = true;
        }
        break;  // a refused login ends the attempts
    }
    m_reconnectFinished = true;
    m_reconnectRunning = false;
    if (!m_reconnectStop) {
        m_wm.Post(m_window, platform::Message::User(kReconnectDoneMessage));
    }
}

bool ReceiverSession::Replay(uint32_t playState) {
    QK_LOG(m_log, LOG_DEBUG, "ReplayVRX");
    if ((playState & kPlayMediaBits) != 0) {
        return true;  // the page shows the media stopped
    }
    if ((playState & kPlayWhereBits) == 0) {
        return true;
    }
    WorkerWait(kReplayPauseMs);
    int rc = 0;
    const uint8_t mode = m_client->GetPlayImageMode();
    if (mode == 128 || (mode >= 1 && mode <= 4)) {
        rc = m_client->StartPlayImage(mode);
    }
    if (rc >= 0 && (playState & kPlayPaused) != 0) {
        rc = m_client->PausePlayImage();
    }
    QK_LOG(m_log, LOG_DEBUG, "ReplayVRX:__END");
    return rc >= 0;
}

bool ReceiverSession::RunReconnectNotice() {
    ui::CQKCommonDlg notice(m_env);
    notice.SetType(ui::kDlgReconnectNotice);
    notice.SetReference(m_window);
    m_reconnectStop = false;
    m_reconnectNotice = &notice;
    const int result = m_env.runner->DoModal(notice);
    m_reconnectNotice = nullptr;
    if (result == ui::kIdCancel && notice.CheckFlag() == 0 && !m_reconnectFinished) {
        CancelReconnect();  // the user gave up: at once
    }
    // Given up (by the user or by the reconnect): back to the search page;
    // a replayed stream keeps the window as it is. A reconnect still under
    // way does so when it ends.
    return (m_reconnectFinished || m_reconnectStop) && !m_reconnected && !Exiting();
}

bool ReceiverSession::CloseReconnectNotice() {
    return m_reconnectNotice && m_reconnectNotice->CloseRunning();
}

void ReceiverSession::OnReconnectDone() {
    if (m_reconnected && m_state == SessionState::kReconnecting) {
        SetState(StateOfClient());
    }
}

void ReceiverSession::ResetToSearchPage() {
    if (m_system) {
        m_system->UnmuteUnlessMutedAtStart();  // the projection is not coming back
        m_system->ProjectionEnded();
    }
    m_replayState = 0;
    SetPlayState(0);
    SetState(m_state == SessionState::kReconnecting ? SessionState::kIdle : StateOfClient());
    m_wm.Invalidate(m_window);
}

}  // namespace pemuapp
