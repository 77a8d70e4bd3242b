// Presentation, its stop and pause, the latency mode, and the start of a
// projection after a login.
#include "app/receiver/address_text.h"
#include "app/session/main_system_side.h"
#include "app/session/main_timers.h"
#include "app/session/play_state.h"
#include "app/session/receiver_session.h"
#include "platform/window/window_manager.h"
#include "vrxclientsdk/VRPClient/ErrorCodes.h"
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
    CQKVRXClientEx* client = Active();
    if (!client) {
        return true;
    }
    // The USB devices are shared before the start (the sharing's attach may
    // start the stream itself, holding the start that follows).
    if (m_sharing) {
        m_sharing->BeforeStart(DottedAddress(client->GetPeerAddress()));
    }
    KillTimer(kTimerMediaProgress);
    SetState(SessionState::kStarting);
    m_playState = kPlayBegun;
    SetVrxSpecFunc();
    client->SetCapLayer(true);
    const uint8_t mode = (position == 0 || position == 128) ? 0x80 : static_cast<uint8_t>(position);
    // While USB sharing attaches a device its flow starts the stream.
    const int rc = m_startHolds > 0 ? 0 : StartRequest(*client, mode);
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
    CQKVRXClientEx* client = Active();
    if (!client) {
        return -1;
    }
    if (m_sharing) {
        m_sharing->BeforeStop();
    }
    const int rc = client->StopPlayImage();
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
    CQKVRXClientEx* client = Active();
    if (!client) {
        return -1;
    }
    const int rc = client->PausePlayImage();
    if (rc >= 0) {
        SetPlayState(m_playState | kPlayPaused);
        if (m_state == SessionState::kProjecting) {
            SetState(SessionState::kPaused);
        }
    }
    return rc;
}

bool ReceiverSession::Restart(const std::function<void()>& apply, bool withUsbSharing) {
    CQKVRXClientEx* client = Active();
    if (!client || client->GetStatus() != kVrxProjecting) {
        if (apply) {
            apply();
        }
        return true;
    }
    const uint8_t mode = client->GetPlayImageMode();
    // The stream's stop and start are one restart: the projection's
    // surroundings and the session's state stay.
    m_restarting = true;
    if (withUsbSharing && m_sharing) {
        m_sharing->BeforeStop();
    }
    client->StopPlayImage();
    if (apply) {
        apply();
    }
    if (withUsbSharing && m_sharing) {
        m_sharing->BeforeStart(DottedAddress(client->GetPeerAddress()));
    }
    const int rc = m_startHolds > 0 ? 0 : StartRequest(*client, mode);
    m_restarting = false;
    if (rc >= 0) {
        return true;
    }
    // The window is idle again, with the client's word for why.
    QK_LOG(m_log, LOG_WARN, "session: the restart failed (%d)", rc);
    ResetToSearchPage();
    ShowErrorMessage(client->GetErrorCode());
    return false;
}

bool ReceiverSession::StartFullScreenForSharing() {
    CQKVRXClientEx* client = Active();
    uint8_t status[2] = {};
    if (!client || client->GetDeviceStatus(status) < 0 || (status[0] == 0 && status[1] == 0)) {
        return false;
    }
    if (StartRequest(*client, 0x80) < 0) {
        return false;
    }
    m_replayState = 0;
    SetPlayState((m_playState & ~kPlayWhereBits) | kPlayBegun | kPlayStopped |
                 PlayPositionBit(0x80));
    if (HoldsLogin(m_state) && !ShowsScreen(m_state)) {
        SetState(SessionState::kStarting);
        SetState(SessionState::kProjecting);
    }
    return true;
}

void ReceiverSession::SetSpeedScreen(bool speedy) {
    QK_LOG(m_log, LOG_DEBUG, "SetSpeedScreen");
    m_speedy = speedy;
    CQKVRXClientEx* client = Active();
    if (!client) {
        return;
    }
    // The USB devices are given back around the restart and shared again.
    Restart(
        [this, client, speedy] {
            QK_LOG(m_log, LOG_DEBUG, speedy ? "PreBufTime(0)" : "PreBufTime(1000)");
            client->SetPreBufTime(speedy ? 0 : 1000);
        },
        true);
    // The page shows the mode as it is now (and a failed restart's play
    // state).
    NotifyPlayState();
    QK_LOG(m_log, LOG_DEBUG, "SetSpeedScreen:__END");
}

int ReceiverSession::Start(VRXClient& client, uint8_t position) {
    auto* own = dynamic_cast<CQKVRXClientEx*>(&client);
    // A start while the session holds no login makes that login (the
    // runner has just made it) the session's: the search page gives way.
    if (own && own != Active() && !HoldsLogin(m_state) && !Exiting()) {
        TakeOverLogin(own);
    }
    if (own && own == Active()) {
        return Presentation(position) ? -1 : 0;
    }
    return client.StartPlayImage(position);
}

int ReceiverSession::Stop(VRXClient& client) {
    if (&client == static_cast<VRXClient*>(Active())) {
        return StopProjection();
    }
    return client.StopPlayImage();
}

int ReceiverSession::Pause(VRXClient& client) {
    if (&client == static_cast<VRXClient*>(Active())) {
        return PauseProjection();
    }
    return client.PausePlayImage();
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

int ReceiverSession::StartRequest(CQKVRXClientEx& client, uint8_t mode) {
    int rc = client.IsBusy() ? qkerr::kBusy : client.StartPlayImage(mode);
    if (rc != qkerr::kBusy) {
        return rc;
    }
    // Another request of the client's runs (a conference question, a
    // search's pass): the start goes out once it has ended, the window
    // working on meanwhile, within a bound.
    QK_LOG(m_log, LOG_DEBUG, "session: the client is busy; the start waits for it");
    m_busyWaitOver = false;
    m_busyWaitTicks = 0;
    SetTimer(kTimerBusyWait, kBusyWaitTickMs);
    while (rc == qkerr::kBusy && !m_busyWaitOver && !Exiting()) {
        const int ticks = m_busyWaitTicks;
        m_wm.RunUntil(
            [this, ticks] { return m_busyWaitTicks != ticks || m_busyWaitOver || Exiting(); });
        if (!client.IsBusy()) {
            rc = client.StartPlayImage(mode);
        }
    }
    KillTimer(kTimerBusyWait);
    return rc;
}

bool ReceiverSession::PumpFor(uint32_t ms) {
    m_pauseOver = false;
    SetTimer(kTimerPause, ms);
    const bool over = m_wm.RunUntil([this] { return m_pauseOver || Exiting(); });
    KillTimer(kTimerPause);
    return over && !Exiting();
}

}  // namespace pemuapp
