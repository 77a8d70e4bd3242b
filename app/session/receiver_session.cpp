// The session's state, its observers, its client, and what the window
// routes here: the client's events and notices and the session's timers.
#include "app/session/receiver_session.h"

#include <algorithm>

#include "app/client/main_commands.h"
#include "app/receiver/address_text.h"
#include "app/res/translator.h"
#include "app/session/main_system_side.h"
#include "app/session/main_timers.h"
#include "app/session/play_state.h"
#include "app/settings/sender_settings.h"
#include "platform/clock.h"
#include "platform/user_name.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_environment.h"
#include "ui/dialogs/dialog_runner.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

// The client's notice of a start: the play position word of its position.
uint32_t PositionWordOf(uint8_t mode) {
    switch (mode) {
        case 1:
            return 0x80400000;
        case 2:
            return 0x80200000;
        case 3:
            return 0x80100000;
        case 4:
            return 0x80080000;
        default:
            return 0x80040000;
    }
}

// The play position word of a projection the receiver stopped.
constexpr uint32_t kStoppedByReceiverWord = 0x80800000;

}  // namespace

ReceiverSession::ReceiverSession(platform::WindowManager& wm, ui::DialogEnvironment& env,
                                 SenderSettings& settings, Services services)
    : m_wm(wm), m_env(env), m_settings(settings), m_services(std::move(services)) {}

ReceiverSession::~ReceiverSession() {
    End();
}

void ReceiverSession::Begin(platform::WindowId window, Logger* log, MainSystemSide* system) {
    m_window = window;
    m_log = log;
    m_system = system;
    m_workers.SetLogger(log);
    m_client = MakeClient();
    if (!m_client) {
        QK_LOG(m_log, LOG_ERROR, "m_pVrxEx == NULL");
        return;
    }
    m_client->SetOwnLoginCode(m_settings.loginCode);
    m_client->SetSurroundings(system);
}

void ReceiverSession::StopWorkers() {
    m_reconnectStop = true;
    m_workers.JoinAll();
    // A taken-over client goes back before the start that owns it goes.
    ReleaseTaken();
}

void ReceiverSession::End() {
    StopWorkers();
    if (!m_client) {
        return;
    }
    // Bounded: a receiver that never answers does not keep the program.
    const uint64_t end = platform::NowMs() + m_services.busyWaitMs;
    while (m_client->IsBusy() && platform::NowMs() < end) {
        platform::SleepMs(30);
    }
    ReleaseTaken();
    m_client->SetEventTarget({}, L"");
    m_client->StopPlayImage();
    m_client->Logout();
    m_client->StopSenderServer();
    m_client.reset();
}

std::unique_ptr<CQKVRXClientEx> ReceiverSession::MakeClient() {
    auto client =
        m_services.makeClient ? m_services.makeClient() : std::make_unique<CQKVRXClientEx>();
    if (client && m_log) {
        client->SetLogger(m_log);
    }
    return client;
}

std::string ReceiverSession::UserName() const {
    return m_services.userName.empty() ? platform::UserName() : m_services.userName;
}

void ReceiverSession::AddObserver(SessionObserver& observer) {
    if (std::find(m_observers.begin(), m_observers.end(), &observer) == m_observers.end()) {
        m_observers.push_back(&observer);
    }
}

void ReceiverSession::RemoveObserver(SessionObserver& observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), &observer),
                      m_observers.end());
}

void ReceiverSession::Adopt(CQKVRXClientEx* client) {
    if (!client || client == Active()) {
        return;
    }
    ReleaseTaken();
    if (client == m_client.get()) {
        return;
    }
    QK_LOG(m_log, LOG_DEBUG, "session: takes over the login to %s",
           DottedAddress(client->GetPeerAddress()).c_str());
    if (m_log) {
        client->SetLogger(m_log);
    }
    client->SetEventTarget(m_window, kMainDialogTargetName);
    client->SetSurroundings(m_system);
    // The receiver's password check is answered as the session's own client
    // answers it.
    client->SetOwnLoginCode(m_settings.loginCode);
    m_taken = client;
    // Its login is not the session's to make again: a lost connection
    // returns to the search.
    m_lastAddress = 0;
}

void ReceiverSession::ReleaseTaken() {
    CQKVRXClientEx* taken = m_taken.exchange(nullptr);
    if (taken) {
        taken->SetEventTarget({}, L"");
        taken->SetSurroundings(nullptr);
        taken->SetOwnLoginCode({});
    }
}

ui::ConnectionProfile ReceiverSession::CurrentConnection() {
    ui::ConnectionProfile p;
    if (const CQKVRXClientEx* client = m_client.get()) {
        p.name = client->receiverName;
        p.serverIp = client->receiverAddress ? DottedAddress(client->receiverAddress) : "";
        p.userName = client->userName;
        p.loginCode = client->loginCode;
    }
    return p;
}

void ReceiverSession::SetState(SessionState next) {
    if (next == m_state) {
        return;
    }
    const SessionState from = m_state;
    if (!SessionTransitionAllowed(from, next)) {
        QK_LOG(m_log, LOG_WARN, "session: no move from %s to %s (it stays)",
               SessionStateName(from).data(), SessionStateName(next).data());
        return;
    }
    m_state = next;
    if (next == SessionState::kIdle) {
        ReleaseTaken();  // the taken-over login is over
    }
    QK_LOG(m_log, LOG_DEBUG, "session: %s -> %s", SessionStateName(from).data(),
           SessionStateName(next).data());
    // A copy: an observer may leave while it is told.
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* o : observers) {
        o->OnSessionStateChanged(from, next);
    }
}

SessionState ReceiverSession::StateOfClient() {
    CQKVRXClientEx* client = Active();
    switch (client ? client->GetStatus() : kVrxDisconnected) {
        case kVrxDisconnected:
            return SessionState::kIdle;
        case kVrxProjecting:
            return SessionState::kProjecting;
        case kVrxPaused:
            return SessionState::kPaused;
        default:
            return SessionState::kLoggedIn;
    }
}

void ReceiverSession::SetPlayState(uint32_t playState) {
    if (playState != m_playState) {
        m_playState = playState;
        NotifyPlayState();
    }
}

void ReceiverSession::NotifyPlayState() {
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* o : observers) {
        o->OnPlayStateChanged(m_playState);
    }
}

bool ReceiverSession::Streaming() {
    CQKVRXClientEx* client = Active();
    const int status = client ? client->GetStatus() : kVrxDisconnected;
    return status >= kVrxProjecting && status <= kVrxMediaPaused;
}

void ReceiverSession::SetTimer(uint32_t id, uint32_t ms) {
    m_wm.SetTimer(m_window, id, ms);
}

void ReceiverSession::KillTimer(uint32_t id) {
    m_wm.KillTimer(m_window, id);
}

int ReceiverSession::RunBox(int type, uint32_t titleId, const std::string& text) {
    ui::CQKCommonDlg box(m_env);
    box.SetType(type);
    box.SetTitleText(appres::Translator::LoadString(titleId));
    box.SetMessageText(text);
    box.SetReference(m_window);
    return m_env.runner->DoModal(box);
}

void ReceiverSession::BeginConnecting() {
    SetState(SessionState::kConnecting);
}

void ReceiverSession::TakeOverLogin(CQKVRXClientEx* client) {
    if (!client || (client == Active() && HoldsLogin(m_state))) {
        return;
    }
    Adopt(client);
    SetState(SessionState::kLoggedIn);
    // A projection the other start made is the session's from now on.
    if (Streaming() && (client->GetStatus() == kVrxProjecting)) {
        m_playPosition = PositionWordOf(client->GetPlayImageMode());
        SetState(SessionState::kProjecting);
    }
}

void ReceiverSession::EndConnecting() {
    if (m_state == SessionState::kConnecting) {
        SetState(StateOfClient());
    }
}

void ReceiverSession::OnClientEvent(ClientEvent event, int64_t argument) {
    CQKVRXClientEx* client = Active();
    switch (event) {
        case ClientEvent::kOnLogin:
            // A receiver logged in to this sender (its sender server): the
            // session is that receiver's, as after a login of its own.
            if ((m_state == SessionState::kIdle || m_state == SessionState::kConnecting) &&
                m_client && m_client->GetStatus() != kVrxDisconnected) {
                ReleaseTaken();
                m_lastAddress = 0;  // the receiver comes back by itself
                SetState(SessionState::kLoggedIn);
            }
            break;
        case ClientEvent::kOnDeviceNotice:
            if (argument != 0) {
                SetTimer(kTimerMediaStep, 3400);
                if (client && client->GetStatus() == kVrxMediaPlaying &&
                    client->GetMediaDuration() > 0) {
                    SetTimer(kTimerMediaProgress, 1000);
                }
            }
            break;
        case ClientEvent::kOnStartPlayImage: {
            QK_LOG(m_log, LOG_DEBUG, "OnStartPlayImage");
            SetTimer(kTimerRefresh, 100);
            m_startPlayCounter = 0;
            const uint8_t mode = client ? client->GetPlayImageMode() : 0;
            uint32_t playState = m_playState;
            if (mode == 128 || (mode >= 1 && mode <= 4)) {
                playState = (playState & ~kPlayWhereBits) | kPlayBegun | PlayPositionBit(mode);
            }
            m_playState = playState;
            NotifyPlayState();
            // The receiver started the stream (a receiver logged in to the
            // sender server does): the session projects.
            if (HoldsLogin(m_state) && !ShowsScreen(m_state) && client &&
                client->GetStatus() == kVrxProjecting) {
                SetState(SessionState::kProjecting);
                // No request of the session's started it: the USB devices
                // follow the projection here.
                if (m_sharing) {
                    m_sharing->BeforeStart(DottedAddress(client->GetPeerAddress()));
                }
            }
            QK_LOG(m_log, LOG_DEBUG, "OnStartPlayImage:___[END]");
            break;
        }
        case ClientEvent::kOnSendIBError:
            KillTimer(kTimerNetQuality);
            if ((m_playState & kPlayWhereBits) != 0) {
                m_replayState = m_playState;  // what a reconnect brings back
            }
            m_playState = kPlayBegun | kPlayStopped;
            NotifyPlayState();
            m_wm.Invalidate(m_window);
            break;
        case ClientEvent::kOnConnectClose:
            m_wm.PostCommand(m_window, kCmdConnectionClosed);
            break;
        case ClientEvent::kOnStopPlayImage:
            m_wm.PostCommand(m_window, kCmdStoppedByReceiver);
            break;
        case ClientEvent::kStartPlayImage:
            QK_LOG(m_log, LOG_DEBUG, "StartPlayImage");
            if (client) {
                const uint8_t coding = client->GetImageCodingInUse();
                const uint8_t mode = client->GetPlayImageMode();
                if ((coding == 7 || coding == 0) && (mode == 128 || mode == 0)) {
                    m_burstCounter = 0;
                    SetTimer(kTimerRefreshBurst, 40);
                }
            }
            QK_LOG(m_log, LOG_DEBUG, "StartPlayImage:___[END]");
            break;
        case ClientEvent::kOnStopVideo:
            NotifyPlayState();
            m_wm.Invalidate(m_window);
            break;
        default:
            break;
    }
}

void ReceiverSession::OnStartNotice() {
    QK_LOG(m_log, LOG_DEBUG, "IDC_STARTPLAYIMAGE");
    m_wm.SetOverrideCursor(platform::CursorShape::kWait);
    SetTimer(kTimerRefresh, 100);
    m_startPlayCounter = 0;
    CQKVRXClientEx* client = Active();
    const uint8_t mode = client ? client->GetPlayImageMode() : 0x80;
    m_playPosition = PositionWordOf(mode);
    SetState(SessionState::kProjecting);
    m_wm.Invalidate(m_window);
    m_wm.SetOverrideCursor(std::nullopt);
    QK_LOG(m_log, LOG_DEBUG, "IDC_STARTPLAYIMAGE:___[END]");
}

void ReceiverSession::OnStopNotice() {
    // A stop that a new start replaced (the client streams again by now)
    // and a restart's stop keep what surrounds the projection.
    if (m_restarting || Streaming()) {
        return;
    }
    if (ShowsScreen(m_state)) {
        SetState(SessionState::kLoggedIn);
    }
    // The projection is over: the extended screen goes with it.
    if (m_system) {
        m_system->EndExtendedScreen();
    }
}

void ReceiverSession::OnStoppedByReceiver() {
    QK_LOG(m_log, LOG_DEBUG, "VRXClientEXDoEvent(OnStopPlayImage)___[Start]");
    Action stopping(*this);
    KillTimer(kTimerNetQuality);
    m_playPosition = kStoppedByReceiverWord;
    NotifyPlayState();
    if (ShowsScreen(m_state) || m_state == SessionState::kStarting) {
        SetState(SessionState::kLoggedIn);
    }
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* o : observers) {
        o->OnStoppedByReceiver();
    }
    // The extended screen goes with the projection, unless a new start has
    // taken the stopped one's place by now.
    if (m_system && !Streaming()) {
        m_system->EndExtendedScreen();
    }
    QK_LOG(m_log, LOG_DEBUG, "VRXClientEXDoEvent(OnStopPlayImage)___[END]");
}

bool ReceiverSession::OnConnectionClosed() {
    KillTimer(kTimerNetQuality);
    QK_LOG(m_log, LOG_DEBUG, "\tVRXClientEXDoEvent:OnConnectClose");
    // A projection that was running comes back by itself when the receiver
    // does: the reconnect starts instead of the search page.
    if ((m_playState & kPlayWhereBits) != 0) {
        m_replayState = m_playState;
    }
    const std::vector<SessionObserver*> observers = m_observers;
    if ((m_replayState & kPlayWhereBits) != 0 && m_lastAddress != 0) {
        m_reconnectFinished = false;  // from now until the reconnect ends
        SetState(SessionState::kReconnecting);
        SetTimer(kTimerReconnect, 1);
        m_wm.PostCommand(m_window, kCmdReconnectNotice, kReconnectNoticeParam);
        for (SessionObserver* o : observers) {
            o->OnConnectionLost(true);
        }
        return true;
    }
    SetState(SessionState::kIdle);
    for (SessionObserver* o : observers) {
        o->OnConnectionLost(false);
    }
    if (m_system) {
        m_system->UnmuteUnlessMutedAtStart();
        m_system->ProjectionEnded();
    }
    QK_LOG(m_log, LOG_DEBUG, "OnConnectClose");
    return false;
}

void ReceiverSession::FollowClient() {
    SetState(StateOfClient());
    NotifyPlayState();
    m_wm.Invalidate(m_window);
}

void ReceiverSession::OnMediaProgressTimer() {
    CQKVRXClientEx* client = Active();
    if (!client || client->GetStatus() != kVrxMediaPlaying) {
        m_mediaProgress = 0.0f;
        KillTimer(kTimerMediaProgress);
        m_wm.Invalidate(m_window);
    } else if (const int duration = client->GetMediaDuration();
               Ready() && duration > 0 && m_mediaProgress < 188.0f) {
        // A file without a known length moves nothing (no division by 0).
        m_mediaProgress += 194.0f / static_cast<float>(duration);
        m_wm.Invalidate(m_window);
    }
}

bool ReceiverSession::OnTimer(uint32_t id) {
    switch (id) {
        case kTimerMediaProgress:
            OnMediaProgressTimer();
            return true;
        case kTimerReconnect:
            KillTimer(id);
            StartReconnect();
            return true;
        case kTimerMediaStep:
            KillTimer(id);
            return true;
        case kTimerNetQuality:
            if (CQKVRXClientEx* client = Active()) {
                QK_LOG(m_log, LOG_DEBUG, "GetNetQuality: %d, GetFramRate: %d",
                       client->GetNetQuality(), client->GetFrameCount());
            }
            return true;
        case kTimerRefresh:
            if (m_startPlayCounter >= 5) {
                KillTimer(id);
                m_startPlayCounter = 0;
            } else {
                ++m_startPlayCounter;
            }
            if (CQKVRXClientEx* client = Active()) {
                client->RefreshScreenImage();
            }
            return true;
        case kTimerRefreshBurst:
            // Ten refreshes 50 ms apart, as timer steps: the loop runs on.
            if (++m_burstCounter >= 10) {
                KillTimer(id);
                m_burstCounter = 0;
            } else if (m_burstCounter == 1) {
                SetTimer(id, 50);
            }
            if (CQKVRXClientEx* client = Active()) {
                client->RefreshScreenImage();
            }
            return true;
        case kTimerPause:
            KillTimer(id);
            m_pauseOver = true;
            return true;
        case kTimerBusyWait:
            // A tick of the wait: the loop looks at the client again, and
            // the bound ends it.
            if (++m_busyWaitTicks >= kBusyWaitTicks) {
                KillTimer(id);
                m_busyWaitOver = true;
            }
            return true;
        default:
            return false;
    }
}

void ReceiverSession::Exit(bool endProjection) {
    m_reconnectStop = true;
    if (endProjection) {
        KillTimer(kTimerNetQuality);
        SetState(SessionState::kExiting);
        if (CQKVRXClientEx* client = Active()) {
            client->Logout();
        }
        return;
    }
    SetState(SessionState::kExiting);
}

}  // namespace pemuapp
