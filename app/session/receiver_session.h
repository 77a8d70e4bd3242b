// ReceiverSession: the main window's one session with a receiver. It owns
// the main client and everything that follows from it: the login (with the
// code question and the error boxes), the projection and its play-state
// word, the client's notices and events, the automatic reconnect and the
// session's timers. Where it stands is one SessionState (State()), moved
// only through the table of session_state.h; the window, the page and the
// features learn of every move through SessionObserver and ask State()
// instead of keeping flags of their own.
//
// It is the only way to the receiver (SessionControl): the page and the
// features start, stop and restart its projection through it, never through
// its client. Its active client is its own, or the client of another start
// of this run that it took over (TakeOverLogin: a command file's login that
// the search found, or a command file's projection): either gets the
// window's events and the projection's surroundings.
//
// It is not the window: the window routes the client's events, the notices
// the client posts and the session's timers here, and draws what observers
// are told. The receiver search (app/search) runs the choice and logs in
// through LoginToReceiver.
//
// Ownership: borrows the window manager, the dialog environment and the
// run's settings (all outlive it); owns the main client and the reconnect
// worker. The PC's side (MainSystemSide) and the log are borrowed from
// Begin on.
// THREADING: user-interface thread, except the reconnect, which runs on a
// worker that only touches the client and posts its end to the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/client/client_events.h"
#include "app/client/vrx_client_ex.h"
#include "app/receiver/quick_profile.h"
#include "app/session/session_control.h"
#include "app/session/session_observer.h"
#include "app/session/session_state.h"
#include "app/session/worker_threads.h"
#include "app/startup/command_runner.h"
#include "platform/window/window_id.h"

class Logger;

namespace platform {
class WindowManager;
}
namespace ui {
class CQKCommonDlg;
struct DialogEnvironment;
}  // namespace ui

namespace pemuapp {

class MainSystemSide;
struct SenderSettings;

// The argument of the reconnect notice's command (kCmdReconnectNotice).
inline constexpr int64_t kReconnectNoticeParam = 10297;
// Posted to the window by the reconnect worker when it has ended.
inline constexpr uint32_t kReconnectDoneMessage = 0x5E12;
// A start waits for its busy client in ticks of this length, at most as
// long as a forwarded request waits for its answer (15 s).
inline constexpr uint32_t kBusyWaitTickMs = 50;
inline constexpr int kBusyWaitTicks = 15000 / kBusyWaitTickMs;

class ReceiverSession final : public SessionControl, public CommandProjections {
public:
    using ClientFactory = std::function<std::unique_ptr<CQKVRXClientEx>()>;

    struct Services {
        ClientFactory makeClient;  // null: plain CQKVRXClientEx
        std::string userName;      // empty: the platform's user name
        // The settings folder, where a quick connect saves its profile;
        // empty: not saved.
        std::string configFolder;
        // The reconnect worker's pauses; null: real sleep. Tests move their
        // fake clock here.
        std::function<void(uint32_t ms)> workerWait;
        // Bound of the wait for the client to become idle at the end.
        uint32_t busyWaitMs = 10000;
    };

    // While one lives, a play or stop action runs: the session is not ready
    // (the tiles take no click, the media knob does not move).
    class Action {
    public:
        explicit Action(ReceiverSession& session) : m_session(session) { ++m_session.m_actions; }
        ~Action() { --m_session.m_actions; }
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

    private:
        ReceiverSession& m_session;
    };

    ReceiverSession(platform::WindowManager& wm, ui::DialogEnvironment& env,
                    SenderSettings& settings, Services services);
    ~ReceiverSession() override;
    ReceiverSession(const ReceiverSession&) = delete;
    ReceiverSession& operator=(const ReceiverSession&) = delete;

    // Once the window exists: `window` carries the session's timers, boxes
    // and posted messages; `log` and `system` are borrowed (may be null).
    // Makes the main client (null when the factory gives none).
    void Begin(platform::WindowId window, Logger* log, MainSystemSide* system);
    // The reconnect is told to stop and joined; a taken-over client goes
    // back to its start (which may go next).
    void StopWorkers();
    // The end: the workers joined, the client idle (bounded), its stream,
    // login and sender server ended, the client gone.
    void End();

    // --- observers ------------------------------------------------------------
    // `observer` must stay until it is removed (or the session goes).
    void AddObserver(SessionObserver& observer);
    void RemoveObserver(SessionObserver& observer);

    // --- what everyone asks ---------------------------------------------------
    SessionState State() const override { return m_state; }
    // No play or stop action runs (see Action).
    bool Ready() const { return m_actions == 0; }
    // The session's own client (the sender server's too).
    CQKVRXClientEx* Client() { return m_client.get(); }
    const CQKVRXClientEx* Client() const { return m_client.get(); }
    VRXClient* ActiveClient() override { return Active(); }
    ui::ConnectionProfile CurrentConnection() override;
    // USB sharing's rule, applied before the session's requests (borrowed;
    // null: none).
    void SetSharing(SessionSharing* sharing) { m_sharing = sharing; }
    // A new client of the run (the discovery's, the command file's, the
    // dialogs'), with the run's log; null when the factory gives none.
    std::unique_ptr<CQKVRXClientEx> MakeClient();
    std::string UserName() const;
    uint32_t PlayState() const { return m_playState; }
    uint32_t PlayPositionWord() const { return m_playPosition; }
    bool IsProjecting() const { return m_state == SessionState::kProjecting; }
    // The media seek knob's place (0 to 194).
    float MediaProgress() const { return m_mediaProgress; }
    // The client projects the screen or a media file (states 1 to 4).
    bool Streaming();
    bool Exiting() const { return m_state == SessionState::kExiting; }

    // --- the search's part ------------------------------------------------------
    // The search looks for a receiver (its candidate loop) and ends looking:
    // the state follows the client then.
    void BeginConnecting();
    void EndConnecting();
    // The chosen receiver is logged in already by `client` (this session's
    // own, or another client of this run, which the session takes over as
    // its active client): the session shows it as its login. Nothing
    // changes while the session holds that login already.
    void TakeOverLogin(CQKVRXClientEx* client);

    // --- connect and login --------------------------------------------------------
    void ShowErrorMessage(int code);
    // Connects and logs in to the receiver at `address` (dotted; empty or
    // 0.0.0.0: the receiver the client keeps), asking for its code when it
    // wants one; true when logged in.
    bool LoginToReceiver(const std::string& address) override;
    // Connects and logs in to the profile's receiver with the receiver's
    // fixed code, saves the profile first in the profile file, then
    // projects full screen unless the receiver is in use.
    bool ConnectReceiverByIp(const QuickProfile& profile) override;
    // The login to the receiver the client keeps (the choice ended without
    // a row), then the question (type 29) and the projection; a chosen
    // extended desktop comes 2 s after the question.
    void LoginToKeptReceiver();
    // The Wi-Fi join flow joined the quick profile's network: the save
    // after a quick connect keeps its SSID.
    void SetWifiJoined(bool joined) override { m_wifiJoined = joined; }
    // The projection settings of the run handed to the client.
    void SetVrxSpecFunc();
    // A login's receiver record (its 128 bytes): the record flag becomes
    // whether byte 63 is the character '1', and the client's status bytes
    // are cleared. Both login flows apply it.
    void ApplyReceiverRecordFlag(const DevAnnounce& record);
    // The record flag of the last login.
    bool ReceiverRecordFlag() const { return m_receiverRecordFlag; }
    // Before the search page is shown again: a projecting session asks
    // whether to leave (false: stay); the session is logged out.
    bool ConfirmLeave();
    // The session ends without a question (its receiver's side is gone):
    // logged out, a projection's surroundings ended, idle.
    void Leave();

    // --- presentation ---------------------------------------------------------------
    // False when the stream started, true when it failed (after its message).
    bool Presentation(int position) override;
    int StopProjection() override;
    // Pauses the running projection (the play state keeps its position and
    // gains the paused bit); the client's result.
    int PauseProjection();
    bool Restart(const std::function<void()>& apply, bool withUsbSharing = false) override;
    bool StartFullScreenForSharing() override;
    void SetSpeedScreen(bool speedy) override;

    // --- CommandProjections: the command file's requests ---------------------------
    // The active client's go through the session (a client of the command
    // file that starts while the session holds no login becomes its active
    // client); another receiver's client is asked directly.
    int Start(VRXClient& client, uint8_t position) override;
    int Stop(VRXClient& client) override;
    int Pause(VRXClient& client) override;

    // --- what the window routes here ---------------------------------------------
    // The client's events (the state half; the window keeps the tray).
    void OnClientEvent(ClientEvent event, int64_t argument);
    // The client's notice that a start went through (command 10376).
    void OnStartNotice();
    // The client's notice that a stop went through (command 10388).
    void OnStopNotice();
    // The receiver stopped the projection (command 10385).
    void OnStoppedByReceiver();
    // The connection is gone (command 10386). True when the reconnect
    // starts (its notice is posted); false when the session is idle and the
    // window goes back to the search.
    bool OnConnectionClosed();
    // The client changed under the session (a dialog logged it out): the
    // state and the play buttons follow it.
    void FollowClient();
    // A timer of the session's; false when `id` is not one.
    bool OnTimer(uint32_t id);

    // --- reconnect ---------------------------------------------------------------------
    void StartReconnect();
    void CancelReconnect();
    // Restarts the stream that ran before the connection was lost (the
    // play-state word as it is); true when nothing had to be restarted or
    // the restart went through.
    bool ReplayVRX() { return Replay(m_playState); }
    // The reconnect notice (type 16) while the reconnect runs; true when the
    // window goes back to the search afterwards.
    bool RunReconnectNotice();
    bool ReconnectNoticeOpen() const { return m_reconnectNotice != nullptr; }
    // Cancels the receiver's code prompt of LoginToReceiver while it is
    // open (that login then fails); false when none is open.
    bool CloseLoginPrompt();
    // Closes the open reconnect notice; false when none is open.
    bool CloseReconnectNotice();
    // The reconnect worker's end, on the user-interface thread: a session
    // that came back follows its client.
    void OnReconnectDone();
    bool ReconnectRunning() const { return m_reconnectRunning; }
    // The reconnect was told to stop (Cancel on its notice, or the exit).
    bool ReconnectStopRequested() const { return m_reconnectStop; }
    // How many reconnect threads were started.
    int ReconnectStarts() const { return m_reconnectStarts; }
    bool Reconnected() const { return m_reconnected; }
    // The projection is over and will not come back: the PC's side as
    // after a projection, the play state cleared, the state as the client
    // stands.
    void ResetToSearchPage();

    // --- exit ------------------------------------------------------------------------------
    // The program ends: with `endProjection` the running stream's
    // surroundings end and the client logs out first. No state follows.
    void Exit(bool endProjection);

protected:
    void HoldStarts(bool held) override { m_startHolds += held ? 1 : -1; }

private:
    // The client of the session's login: a taken-over one, else the own.
    CQKVRXClientEx* Active() {
        CQKVRXClientEx* taken = m_taken.load();
        return taken ? taken : m_client.get();
    }
    // The session takes `client` as its active client: the window gets its
    // events, the PC's side its projection.
    void Adopt(CQKVRXClientEx* client);
    // A taken-over client goes back to being its start's own.
    void ReleaseTaken();
    void SetState(SessionState next);
    // The state the client stands for: idle without a connection, else
    // logged in, projecting or paused.
    SessionState StateOfClient();
    void SetPlayState(uint32_t playState);
    void NotifyPlayState();
    void SetTimer(uint32_t id, uint32_t ms);
    void KillTimer(uint32_t id);
    int RunBox(int type, uint32_t titleId, const std::string& text);
    // Projects full screen unless the device status says the receiver is in
    // use (then the play state shows stopped). `settleFirst`: a chosen
    // extended desktop comes after a pause of 2 s, the window working on.
    void StartProjectionUnlessBusy(const uint8_t status[2], bool settleFirst = false);
    // Runs the window's messages for `ms`; false when the program ends
    // meanwhile.
    bool PumpFor(uint32_t ms);
    // The start request to `client` at `mode`; a client busy with another
    // request (a conference question of the features, a search's pass)
    // is waited for first, the window working on, for a bounded time.
    int StartRequest(CQKVRXClientEx& client, uint8_t mode);
    void ReconnectThread(uint32_t address, std::string user, std::string code, uint32_t playState);
    bool Replay(uint32_t playState);
    void WorkerWait(uint32_t ms);
    void OnMediaProgressTimer();

    platform::WindowManager& m_wm;
    ui::DialogEnvironment& m_env;
    SenderSettings& m_settings;
    Services m_services;
    platform::WindowId m_window;
    Logger* m_log = nullptr;
    MainSystemSide* m_system = nullptr;
    std::unique_ptr<CQKVRXClientEx> m_client;
    // A client of another start that the session took over (null: none).
    std::atomic<CQKVRXClientEx*> m_taken{nullptr};
    SessionSharing* m_sharing = nullptr;
    std::vector<SessionObserver*> m_observers;

    SessionState m_state = SessionState::kIdle;
    int m_actions = 0;  // running Actions
    uint32_t m_playState = 0;
    uint32_t m_playPosition = 0;
    // The play state of the projection that a lost connection interrupted
    // (an image-channel error that comes first clears the live word).
    uint32_t m_replayState = 0;
    bool m_speedy = false;
    bool m_wifiJoined = false;
    int m_startHolds = 0;         // living StartHolds
    bool m_restarting = false;    // Restart stops and starts again
    bool m_pauseOver = false;     // PumpFor's timer came
    bool m_busyWaitOver = false;  // StartRequest's bound came
    int m_busyWaitTicks = 0;
    int m_startPlayCounter = 0;
    int m_burstCounter = 0;
    float m_mediaProgress = 0.0f;
    uint32_t m_lastAddress = 0;  // the receiver of the last login (network order)
    std::string m_lastUser;
    bool m_receiverRecordFlag = false;

    // The reconnect.
    WorkerThreads m_workers;
    std::atomic<bool> m_reconnectStop{false};
    std::atomic<bool> m_reconnectFinished{true};
    std::atomic<bool> m_reconnected{false};
    std::atomic<bool> m_reconnectRunning{false};
    int m_reconnectStarts = 0;
    // The reconnect notice while it runs modally (null otherwise).
    ui::CQKCommonDlg* m_reconnectNotice = nullptr;
    // The code prompt of LoginToReceiver while it runs (null otherwise).
    ui::CQKCommonDlg* m_loginPrompt = nullptr;
};

// Keeps `observer` added to `session` for its own lifetime.
class ScopedSessionObserver {
public:
    ScopedSessionObserver(ReceiverSession& session, SessionObserver& observer)
        : m_session(session), m_observer(observer) {
        m_session.AddObserver(m_observer);
    }
    ~ScopedSessionObserver() { m_session.RemoveObserver(m_observer); }
    ScopedSessionObserver(const ScopedSessionObserver&) = delete;
    ScopedSessionObserver& operator=(const ScopedSessionObserver&) = delete;

private:
    ReceiverSession& m_session;
    SessionObserver& m_observer;
};

}  // namespace pemuapp
