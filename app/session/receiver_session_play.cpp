// Presentation, its stop and pause, the latency mode, and the start of a
// projection after a login.
#include "app/session/main_system_side.h"
#include "app/session/main_timers.h"
#include "app/session/play_state.h"
#include "app/session/receiver_session.h"
#include "platform/window/window_manager.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

constexpr uint32_t kExtendedDesktopPauseMs = 2000;

}  // namespace

uint32_t PlayPositionBit(int position) {
    switch (position) {
        case 1:
            return 1u << 22;
        case 2:
            return 1u << 21;
        case 3:
            return 1u << 20;
        case 4:
            return 1u << 19;
        default:
            return 1u << 18;
    }
}

bool ReceiverSession::Presentation(int position) {
    QK_LOG(m_log, LOG_DEBUG, "Presentation()___[Start]");
    if (!m_client) {
        return true;
    }
    KillTimer(kTimerMediaProgress);
    SetState(SessionState::kStarting);
    m_playState = kPlayBegun;
    SetVrxSpecFunc();
    m_client->SetCapLayer(true);
    const uint8_t mode = (position == 0 || position == 128) ? 0x80 : static_cast<uint8_t>(position);
    // While USB sharing attaches a device its flow starts the stream.
    const int rc = m_startHeld ? 0 : m_client->StartPlayImage(mode);
    if (rc < 0) {
        SetPlayState((m_playState & ~kPlayWhereBits) | kPlayStopped);
        if (m_state == SessionState::kStarting) {
            SetState(SessionState::kLoggedIn);
        }
        ShowErrorMessage(rc);
        return true;
    }
    QK_LOG(m_log, LOG_DEBUG, "Presentation()___[iRet == 0]");
    m_replayState = 0;
    SetPlayState(m_playState | kPlayStopped | PlayPositionBit(mode));
    if (m_state == SessionState::kStarting) {
        SetState(SessionState::kProjecting);
    }
    SetTimer(kTimerNetQuality, 1000);
    SetTimer(kTimerRefresh, 200);
    QK_LOG(m_log, LOG_DEBUG, "Presentation()___[iRet == 0], return false");
    return false;
}

int ReceiverSession::StopProjection() {
    if (!m_client) {
        return -1;
    }
    const int rc = m_client->StopPlayImage();
    if (rc < 0) {
        return rc;
    }
    KillTimer(kTimerNetQuality);
    m_replayState = 0;
    SetPlayState((m_playState & ~kPlayPositionBits) | kPlayStopped);
    if (ShowsScreen(m_state) || m_state == SessionState::kStarting) {
        SetState(SessionState::kLoggedIn);
    }
    return rc;
}

int ReceiverSession::PauseProjection() {
    if (!m_client) {
        return -1;
    }
    const int rc = m_client->PausePlayImage();
    if (rc >= 0) {
        SetPlayState(m_playState | kPlayPaused);
        if (m_state == SessionState::kProjecting) {
            SetState(SessionState::kPaused);
        }
    }
    return rc;
}

void ReceiverSession::SetSpeedScreen(bool speedy) {
    QK_LOG(m_log, LOG_DEBUG, "SetSpeedScreen");
    m_speedy = speedy;
    if (!m_client) {
        return;
    }
    const bool running = m_client->GetStatus() == kVrxProjecting;
    const uint8_t mode = m_client->GetPlayImageMode();
    if (running) {
        m_client->StopPlayImage();
    }
    QK_LOG(m_log, LOG_DEBUG, speedy ? "PreBufTime(0)" : "PreBufTime(1000)");
    m_client->SetPreBufTime(speedy ? 0 : 1000);
    if (running && m_client->StartPlayImage(mode) < 0) {
        NotifyPlayState();
        ShowErrorMessage(m_client->GetErrorCode());
    }
    QK_LOG(m_log, LOG_DEBUG, "SetSpeedScreen:__END");
}

void ReceiverSession::StartProjectionUnlessBusy(const uint8_t status[2], bool settleFirst) {
    if (status[0] != 0 || status[1] != 0) {
        // In use by someone else: logged in, but not projected to.
        SetPlayState((m_playState & ~kPlayPositionBits) | kPlayStopped);
        return;
    }
    // The extended screen the user chose is made by the start itself; after
    // the login's question the desktop changes a moment later.
    if (settleFirst && m_system && m_system->ExtendedScreenWanted() &&
        !PumpFor(kExtendedDesktopPauseMs)) {
        return;
    }
    Presentation(128);
}

bool ReceiverSession::PumpFor(uint32_t ms) {
    m_pauseOver = false;
    SetTimer(kTimerPause, ms);
    const bool over = m_wm.RunUntil([this] { return m_pauseOver || Exiting(); });
    KillTimer(kTimerPause);
    return over && !Exiting();
}

}  // namespace pemuapp
