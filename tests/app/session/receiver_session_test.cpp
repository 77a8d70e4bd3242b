// The receiver session built alone: a fake client of the program's class, the
// headless window layer, scripted boxes, and an observer that records every
// move. Each row is a sequence of events (the user's actions through
// SessionControl, the client's notices, a receiver logging in to the sender
// server, the command file's requests) and the path of states it must take,
// with the requests the receiver gets and the USB-sharing rule around them.
#include "app/session/receiver_session.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/client/client_events.h"
#include "app/settings/sender_settings.h"
#include "platform/fake_clock.h"
#include "platform/window/headless_backend.h"
#include "platform/window/window_handler.h"
#include "platform/window/window_manager.h"
#include "tests/ui/dialogs/scripted_dialog_runner.h"
#include "ui/dialogs/dialog_environment.h"

namespace pemuapp {
namespace {

using S = SessionState;

// What the receiver is asked, and the sharing rule's calls, in one order.
using Log = std::vector<std::string>;

// A client of the program's class whose receiver answers at once; its state
// follows the requests (or what a step sets).
class FakeClient final : public CQKVRXClientEx {
public:
    FakeClient(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    ~FakeClient() override { Shutdown(); }
    int GetStatus() override { return status; }
    uint8_t GetPlayImageMode() override { return mode; }
    int ConnectToDeviceThruIP(uint32_t ipv4, DevAnnounce* record, int) override {
        if (record) {
            record->SetIPv4(ipv4);
            record->bytes[97] = 1;  // the receiver takes the sender's stored code
            record->bytes[63] = recordFlag;
        }
        return 0;
    }
    int Login(uint32_t, const char*, const char*) override {
        status = kVrxIdle;
        return 0;
    }
    int GetDeviceStatus(uint8_t* bytes) override {
        bytes[0] = deviceStatus;
        bytes[1] = 0;
        return 0;
    }
    // Busy with another request for this many more questions.
    bool IsBusy() override { return busyFor > 0 && busyFor-- > 0; }
    int StartPlayImage(uint8_t position) override {
        m_log.push_back(m_name + " start " + std::to_string(position));
        if (busyFor > 0 || lockedStarts-- > 0) {
            return -6527007;  // "System is busy now"
        }
        if (startResult < 0) {
            return startResult;
        }
        status = kVrxProjecting;
        mode = position;
        return 0;
    }
    int StopPlayImage() override {
        m_log.push_back(m_name + " stop");
        status = kVrxIdle;
        return 0;
    }
    int PausePlayImage() override {
        m_log.push_back(m_name + " pause");
        status = kVrxPaused;
        return 0;
    }
    void Logout() override { status = kVrxDisconnected; }
    int GetErrorCode() override { return startResult; }

    int status = kVrxDisconnected;
    uint8_t recordFlag = 0;  // the record's byte 63
    uint8_t mode = 0;
    int startResult = 0;
    uint8_t deviceStatus = 0;
    int busyFor = 0;
    // Starts refused as busy although the client says it is not (another
    // request is ending).
    int lockedStarts = 0;

private:
    std::string m_name;
    Log& m_log;
};

// The session's moves, as the names of the states it takes.
class MoveRecorder final : public SessionObserver {
public:
    void OnSessionStateChanged(SessionState, SessionState to) override {
        path.emplace_back(SessionStateName(to));
    }
    std::vector<std::string> path;
};

// The USB-sharing rule the features apply, recorded beside the requests.
class SharingRecorder final : public SessionSharing {
public:
    explicit SharingRecorder(Log& log) : m_log(log) {}
    void BeforeStart(const std::string&) override { m_log.push_back("share"); }
    void BeforeStop() override { m_log.push_back("unshare"); }

private:
    Log& m_log;
};

// The window's part: the session's timers reach it (as the main window
// routes them).
class TimerRoute final : public platform::WindowHandler {
public:
    int64_t OnMessage(platform::WindowId, const platform::Message& msg) override {
        if (msg.kind == platform::MessageKind::kTimer && session) {
            session->OnTimer(msg.code);
            return 0;
        }
        return kDefault;
    }
    ReceiverSession* session = nullptr;
};

enum class Step {
    kSearch,             // the search page looks for a receiver
    kSearchEnds,         // ... and ends without one
    kLogin,              // the user's login to a receiver
    kStart,              // the projection starts (a tile, the menu)
    kStartRefused,       // ... and the receiver refuses it
    kStartWhileBusy,     // ... while the client is busy with another request
    kStartWhileEnding,   // ... while another request is just ending
    kStop,               // the user stops it
    kPause,              // paused
    kRestart,            // a setting restarts the stream
    kRestartRefused,     // ... whose start the receiver refuses
    kSpeedScreen,        // the latency mode changes
    kSharingFullScreen,  // USB sharing's full-screen start (device status set)
    kStartNotice,        // the client's notice of a start it made
    kStoppedByReceiver,  // the receiver stopped the projection
    kConnectionLost,     // the connection is gone
    kReceiverLogsIn,     // a receiver logged in to the sender server
    kReceiverStarts,     // ... and starts the projection
    kCommandFileStarts,  // `pemu -P`: the command file's client projects
    kCommandFileStops,   // `pemu -X`
    kSearchFindsLogin,   // the search takes the command file's login over
    kExit,               // the program ends while it projects
};

class ReceiverSessionTest : public testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<platform::HeadlessBackend>(platform::Rect{0, 0, 1024, 768});
        platform::HeadlessBackend* headless = backend.get();
        wm = platform::WindowManager::Create(std::move(backend), &clock);
        ASSERT_NE(wm, nullptr);
        // A loop that waits for a timer finds it due at once.
        headless->SetIdleHandler([this](int timeoutMs) {
            if (timeoutMs >= 0) {
                clock.Advance(static_cast<uint64_t>(timeoutMs));
            }
        });
        platform::WindowOptions options;
        options.messageOnly = true;
        options.handler = &route;
        window = wm->Create(options);
        env.runner = &boxes;
        settings.loginCode = "6049";
        ReceiverSession::Services services;
        services.userName = "ann";
        services.busyWaitMs = 0;
        services.makeClient = [this]() -> std::unique_ptr<CQKVRXClientEx> {
            auto client = std::make_unique<FakeClient>("main", log);
            main = client.get();
            return client;
        };
        session = std::make_unique<ReceiverSession>(*wm, env, settings, services);
        session->Begin(window, nullptr, nullptr);
        route.session = session.get();
        session->AddObserver(moves);
        session->SetSharing(&sharing);
    }
    void TearDown() override {
        route.session = nullptr;
        session.reset();
        other.reset();
        wm.reset();
    }

    void Run(Step step) {
        switch (step) {
            case Step::kSearch:
                session->BeginConnecting();
                break;
            case Step::kSearchEnds:
                session->EndConnecting();
                break;
            case Step::kLogin:
                session->LoginToReceiver("10.0.0.7");
                break;
            case Step::kStart:
                session->Presentation(128);
                break;
            case Step::kStartRefused:
                Active().startResult = -6528302;
                boxes.Then(ui::kIdOk);  // the error's box
                session->Presentation(3);
                Active().startResult = 0;
                break;
            case Step::kStartWhileBusy:
                Active().busyFor = 3;
                session->Presentation(128);
                break;
            case Step::kStartWhileEnding:
                Active().lockedStarts = 2;
                session->Presentation(128);
                break;
            case Step::kStop:
                session->StopProjection();
                break;
            case Step::kPause:
                session->PauseProjection();
                break;
            case Step::kRestart:
                session->Restart({}, true);
                break;
            case Step::kRestartRefused:
                Active().startResult = -6528302;
                boxes.Then(ui::kIdOk);
                session->Restart({});
                Active().startResult = 0;
                break;
            case Step::kSpeedScreen:
                session->SetSpeedScreen(true);
                break;
            case Step::kSharingFullScreen: {
                Active().deviceStatus = 1;
                const SessionControl::StartHold hold(*session);
                session->StartFullScreenForSharing();
                session->Presentation(128);  // held: no second request
                break;
            }
            case Step::kStartNotice:
                session->OnStartNotice();
                break;
            case Step::kStoppedByReceiver:
                Active().status = kVrxIdle;
                session->OnStoppedByReceiver();
                break;
            case Step::kConnectionLost:
                Active().status = kVrxDisconnected;
                session->OnConnectionClosed();
                break;
            case Step::kReceiverLogsIn:
                main->status = kVrxIdle;
                session->OnClientEvent(ClientEvent::kOnLogin, 0);
                break;
            case Step::kReceiverStarts:
                main->status = kVrxProjecting;
                main->mode = 128;
                session->OnClientEvent(ClientEvent::kOnStartPlayImage, 0);
                break;
            case Step::kCommandFileStarts:
                OtherLoggedIn();
                static_cast<CommandProjections&>(*session).Start(*other, 128);
                break;
            case Step::kCommandFileStops:
                static_cast<CommandProjections&>(*session).Stop(*other);
                break;
            case Step::kSearchFindsLogin:
                OtherLoggedIn();
                session->TakeOverLogin(other.get());
                break;
            case Step::kExit:
                session->Exit(true);
                break;
        }
    }
    // The command file's own client, logged in to its receiver.
    void OtherLoggedIn() {
        if (!other) {
            other = std::make_unique<FakeClient>("file", log);
            other->status = kVrxIdle;
        }
    }
    FakeClient& Active() { return *dynamic_cast<FakeClient*>(session->ActiveClient()); }

    platform::FakeClock clock{100000};
    std::unique_ptr<platform::WindowManager> wm;
    TimerRoute route;
    platform::WindowId window;
    ui::ScriptedDialogRunner boxes;
    ui::DialogEnvironment env;
    SenderSettings settings;
    Log log;
    MoveRecorder moves;
    SharingRecorder sharing{log};
    FakeClient* main = nullptr;
    std::unique_ptr<FakeClient> other;  // the command file's (it outlives nothing)
    std::unique_ptr<ReceiverSession> session;
};

TEST_F(ReceiverSessionTest, EachSequenceOfEventsTakesItsPathOfStates) {
    using St = Step;
    struct Row {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> path;
        Log log;
        bool fileClientActive = false;  // the command file's client is the session's at the end
    };
    const Row rows[] = {
        {"the search finds nothing", {St::kSearch, St::kSearchEnds}, {"connecting", "idle"}, {}},
        {"a login, a start and a stop",
         {St::kSearch, St::kLogin, St::kSearchEnds, St::kStart, St::kStop},
         {"connecting", "logged in", "starting", "projecting", "logged in"},
         {"share", "main start 128", "unshare", "main stop"}},
        {"a refused start comes back to the login",
         {St::kLogin, St::kStartRefused},
         {"logged in", "starting", "logged in"},
         {"share", "main start 3"}},
        {"a start waits for the client's other request",
         {St::kLogin, St::kStartWhileBusy},
         {"logged in", "starting", "projecting"},
         {"share", "main start 128"}},
        {"a start refused as busy goes out again once the other request ended",
         {St::kLogin, St::kStartWhileEnding},
         {"logged in", "starting", "projecting"},
         {"share", "main start 128", "main start 128", "main start 128"}},
        {"a pause, then the start again",
         {St::kLogin, St::kStart, St::kPause, St::kStart},
         {"logged in", "starting", "projecting", "paused", "starting", "projecting"},
         {"share", "main start 128", "main pause", "share", "main start 128"}},
        {"a restart keeps the projection",
         {St::kLogin, St::kStart, St::kRestart},
         {"logged in", "starting", "projecting"},
         {"share", "main start 128", "unshare", "main stop", "share", "main start 128"}},
        {"a refused restart leaves the window idle of it",
         {St::kLogin, St::kStart, St::kRestartRefused},
         {"logged in", "starting", "projecting", "logged in"},
         {"share", "main start 128", "main stop", "main start 128"}},
        {"the latency mode restarts with the devices given back",
         {St::kLogin, St::kStart, St::kSpeedScreen},
         {"logged in", "starting", "projecting"},
         {"share", "main start 128", "unshare", "main stop", "share", "main start 128"}},
        {"the latency mode while logged in restarts nothing",
         {St::kLogin, St::kSpeedScreen},
         {"logged in"},
         {}},
        {"USB sharing's full screen holds the start that follows",
         {St::kLogin, St::kSharingFullScreen},
         {"logged in", "starting", "projecting", "starting", "projecting"},
         {"main start 128", "share"}},
        {"a stop by the receiver",
         {St::kLogin, St::kStart, St::kStoppedByReceiver},
         {"logged in", "starting", "projecting", "logged in"},
         {"share", "main start 128"}},
        {"a lost connection while projecting reconnects",
         {St::kLogin, St::kStart, St::kConnectionLost},
         {"logged in", "starting", "projecting", "reconnecting"},
         {"share", "main start 128"}},
        {"a lost connection while logged in goes back to the search",
         {St::kLogin, St::kConnectionLost},
         {"logged in", "idle"},
         {}},
        {"a start the client reports without a login moves nothing", {St::kStartNotice}, {}, {}},
        // (The search's choice ends on that login: the window shows the
        // receiver's session while it projects.)
        {"a receiver logs in to the sender server while the search looks",
         {St::kSearch, St::kReceiverLogsIn, St::kReceiverStarts, St::kConnectionLost},
         {"connecting", "logged in", "projecting", "idle"},
         {"share"}},
        {"a receiver's login while the session holds one changes nothing",
         {St::kLogin, St::kStart, St::kReceiverLogsIn},
         {"logged in", "starting", "projecting"},
         {"share", "main start 128"}},
        {"the command file's projection while the search looks is the session's",
         {St::kSearch, St::kCommandFileStarts, St::kSearchEnds, St::kCommandFileStops},
         {"connecting", "logged in", "starting", "projecting", "logged in"},
         {"share", "file start 128", "unshare", "file stop"},
         true},
        {"the command file's projection beside the session's login is its own",
         {St::kLogin, St::kCommandFileStarts, St::kCommandFileStops},
         {"logged in"},
         {"file start 128", "file stop"}},
        {"the search takes a command file's login over",
         {St::kSearch, St::kSearchFindsLogin, St::kSearchEnds, St::kStart},
         {"connecting", "logged in", "starting", "projecting"},
         {"share", "file start 128"},
         true},
        {"the taken-over login ends with its connection",
         {St::kSearch, St::kSearchFindsLogin, St::kConnectionLost},
         {"connecting", "logged in", "idle"},
         {}},
        {"the exit while projecting",
         {St::kLogin, St::kStart, St::kExit},
         {"logged in", "starting", "projecting", "exiting"},
         {"share", "main start 128"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        log.clear();
        moves.path.clear();
        SetUp();
        for (const Step step : row.steps) {
            Run(step);
        }
        EXPECT_EQ(moves.path, row.path);
        EXPECT_EQ(log, row.log);
        EXPECT_EQ(session->ActiveClient() == other.get(), row.fileClientActive);
    }
}

// Both logins take the record flag from the character at the receiver
// record's byte 63 and clear the client's status bytes.
TEST_F(ReceiverSessionTest, LoginsTakeTheRecordFlagFromByte63) {
    const struct {
        const char* what;
        uint8_t byte63;
        bool byAddress;  // the quick connect, else the login from the list
        bool flag;
    } rows[] = {
        {"'1' in the list's login", '1', false, true},
        {"'0' in the list's login", '0', false, false},
        {"the byte value 1 is not the character", 1, false, false},
        {"'1' in the quick connect", '1', true, true},
        {"'0' in the quick connect", '0', true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        main->recordFlag = row.byte63;
        main->statusBytes = {7, 8, 9};
        if (row.byAddress) {
            main->deviceStatus = 1;  // in use: no projection follows
            QuickProfile profile;
            profile.serverIp = "10.0.0.7";
            profile.userName = "ann";
            ASSERT_TRUE(session->ConnectReceiverByIp(profile));
        } else {
            ASSERT_TRUE(session->LoginToReceiver("10.0.0.7"));
        }
        EXPECT_EQ(session->ReceiverRecordFlag(), row.flag);
        EXPECT_EQ(main->statusBytes, (std::array<uint8_t, 3>{0, 0, 0}));
    }
}

}  // namespace
}  // namespace pemuapp
