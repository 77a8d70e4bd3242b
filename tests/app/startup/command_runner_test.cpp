// The runner's decisions on a scripted client: which facade calls each
// action makes, and the checks that end an action with nothing done.
#include "app/startup/command_runner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "app/startup/command_file.h"
#include "platform/wide_text.h"
#include "tests/support/TempDir.h"
#include "vrxclientsdk/VRPClient/Logger.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace pemuapp {
namespace {

// What every scripted client did, in order, as "<address> <call>".
using CallLog = std::vector<std::string>;

// A receiver as the scripted clients see it.
struct ScriptedReceiver {
    // Decides whether ConnectToDeviceThruIP succeeds for this address.
    bool reachable = true;
    uint8_t codeMode = 0;  // 0: asks for a login code
    // Returned by Login; a result of zero or more also moves the client to idle.
    int loginResult = 0;
    // What GetStatus reports while the client has set no status of its own.
    int status = kVrxDisconnected;  // before a login
};

// The facade with its receiver calls scripted: nothing touches a network.
class ScriptedClient : public VRXClient {
public:
    // Both pointers belong to the fixture and must outlive the client; every client made in a test
    // shares them.
    ScriptedClient(CallLog* log, std::map<std::string, ScriptedReceiver>* receivers)
        : m_log(log), m_receivers(receivers) {}
    // Clearing the log before Shutdown makes Record drop whatever Shutdown calls, so the stops a
    // test expects come only from the runner.
    ~ScriptedClient() override {
        m_log = nullptr;  // the stops of Shutdown() are no decision of the runner
        Shutdown();
    }

    // Keeps the address as text for all later records and lookups; an unknown or unreachable
    // address fails with a negative code, and otherwise the announcement gets its leading bytes,
    // the name "Room" and the receiver's code mode.
    int ConnectToDeviceThruIP(uint32_t ipv4, DevAnnounce* out, int timeoutSeconds) override {
        m_address = Text(ipv4);
        Record("Connect " + std::to_string(timeoutSeconds));
        const auto it = m_receivers->find(m_address);
        if (it == m_receivers->end() || !it->second.reachable) {
            return -6528001;
        }
        std::memcpy(out->bytes, "QKPP", 4);
        out->SetIPv4(ipv4);
        std::memcpy(out->bytes + DevAnnounce::kNameOffset, "Room", 4);
        out->bytes[DevAnnounce::kCodeModeOffset] = it->second.codeMode;
        return 0;
    }
    int Login(uint32_t ipv4, const char* name, const char* password) override {
        Record("Login " + Text(ipv4) + " " + name + " " + password);
        // The hook runs before the result is known, so a test can act while Login is still in
        // progress, as it would during a pumped call.
        if (onLogin) {
            onLogin();
        }
        // operator[] adds a default receiver for an address missing from the map, and that default
        // logs in with result 0.
        const ScriptedReceiver& r = (*m_receivers)[m_address];
        if (r.loginResult >= 0) {
            m_status = kVrxIdle;
        }
        return r.loginResult;
    }
    int GetStatus() override {
        return m_status == -1 ? (*m_receivers)[m_address].status : m_status;
    }
    // The mode is stored so GetPlayImageMode returns it, which lets a resume after a pause start
    // the same position again.
    int StartPlayImage(uint8_t mode) override {
        Record("StartPlayImage " + std::to_string(mode));
        m_mode = mode;
        m_status = kVrxProjecting;
        return 0;
    }
    uint8_t GetPlayImageMode() override { return m_mode; }
    int StopPlayImage() override {
        Record("StopPlayImage");
        return 0;
    }
    int PausePlayImage() override {
        Record("PausePlayImage");
        m_status = kVrxPaused;
        return 0;
    }
    int StopVideoFile() override {
        Record("StopVideoFile");
        return 0;
    }
    int PauseResumeVideoFile() override {
        Record("PauseResumeVideoFile");
        return 0;
    }
    // The record holds the path, then findPort as 1 or 0 and transcode as a number, e.g.
    // "PlayVideoFileW /media/clip.mp4 1 0".
    int PlayVideoFileW(const std::wstring& path, bool findPort, int transcode) override {
        Record("PlayVideoFileW " + platform::WideToUtf8(path) + " " + std::to_string(findPort) +
               " " + std::to_string(transcode));
        m_status = kVrxMediaPlaying;
        return 0;
    }

    // Puts the client in a state no scripted call reaches, such as media playing or media paused.
    void SetStatus(int status) { m_status = status; }
    std::function<void()> onLogin;

private:
    static std::string Text(uint32_t ipv4) {
        char text[INET_ADDRSTRLEN];
        in_addr a{};
        a.s_addr = ipv4;
        return inet_ntop(AF_INET, &a, text, sizeof text);
    }
    // Each entry starts with the address from the last connect, so a record made before any
    // connect starts with a space.
    void Record(const std::string& call) {
        if (m_log) {
            m_log->push_back(m_address + " " + call);
        }
    }

    CallLog* m_log;
    std::map<std::string, ScriptedReceiver>* m_receivers;
    std::string m_address;
    int m_status = -1;  // -1: the receiver's scripted status
    // The mode before any StartPlayImage; the full-screen rows expect 128.
    uint8_t m_mode = 128;
};

class CommandRunnerTest : public testing::Test {
protected:
    CommandRunnerTest() {
        receivers["10.0.0.1"] = {};
        receivers["10.0.0.2"] = {};
        receivers["10.0.0.3"] = {};
        receivers["10.0.0.4"] = {};
        receivers["10.0.0.5"] = {};
        receivers["10.0.0.9"] = {true, 1};  // sends its stored code: no code needed
        receivers["10.0.0.8"] = {false};
        MakeRunner();
    }
    // Replaces the runner and its client list; the old runner's clients are destroyed, and their
    // stops are not logged.
    void MakeRunner() {
        CommandRunner::Hooks hooks;
        hooks.makeClient = [this] {
            auto client = std::make_unique<ScriptedClient>(&calls, &receivers);
            // Only the latest client is remembered; tests use it to set the status of the client
            // made last.
            lastClient = client.get();
            return client;
        };
        hooks.onExit = [this](bool) { ++exits; };
        // Only this one path exists, so the video rows split on whether the file is there.
        hooks.fileExists = [](const std::string& path) { return path == "/media/clip.mp4"; };
        hooks.userName = "ann";
        runner = std::make_unique<CommandRunner>(std::move(hooks), nullptr);
    }
    // Runs the action that a command file of `text` holds.
    int RunFile(const std::string& text) {
        CommandAction action;
        std::string reason;
        if (!ParseCommandFile(text, &action, &reason)) {
            // -2 marks a file the parser refuses, which keeps it apart from the runner's own
            // results of 1 and -1.
            return -2;
        }
        return runner->Run(action);
    }
    // Returns the calls made so far and leaves the log empty for the next step.
    CallLog Take() { return std::exchange(calls, {}); }

    CallLog calls;
    std::map<std::string, ScriptedReceiver> receivers;
    std::unique_ptr<CommandRunner> runner;
    ScriptedClient* lastClient = nullptr;
    int exits = 0;
};

TEST_F(CommandRunnerTest, DecisionsOnOneFileEach) {
    struct Row {
        const char* what;
        std::string file;
        int result;
        CallLog calls;
    } rows[] = {
        {"login",
         "Action=Login\nIP=10.0.0.1\nLoginCode=4821",
         1,
         {"10.0.0.1 Connect 10", "10.0.0.1 Login 10.0.0.1 ann 4821"}},
        {"login with CRLF",
         "Action=Login\r\nIP=10.0.0.1\r\nLoginCode=4821\r\n",
         1,
         {"10.0.0.1 Connect 10", "10.0.0.1 Login 10.0.0.1 ann 4821"}},
        {"login without a code where one is asked",
         "Action=Login\nIP=10.0.0.1\nLoginCode=",
         1,
         {"10.0.0.1 Connect 10"}},
        {"login where the stored code is sent",
         "Action=Login\nIP=10.0.0.9\nLoginCode=",
         1,
         {"10.0.0.9 Connect 10", "10.0.0.9 Login 10.0.0.9 ann "}},
        {"bad code", "Action=Login\nIP=10.0.0.1\nLoginCode=123", -1, {}},
        {"leading zero", "Action=Login\nIP=10.0.0.01\nLoginCode=4821", -1, {}},
        {"unreachable", "Action=Login\nIP=10.0.0.8\nLoginCode=4821", -1, {"10.0.0.8 Connect 10"}},
        {"0.0.0.0 is never connected to", "Action=Login\nIP=0.0.0.0\nLoginCode=4821", -1, {}},
        {"-o 9 with a code: full screen",
         "Action=Presentation\nIP=10.0.0.1\nID=9\nName=\nLoginCode=4821",
         1,
         {"10.0.0.1 Connect 10", "10.0.0.1 Login 10.0.0.1 ann 4821",
          "10.0.0.1 StartPlayImage 128"}},
        {"-o 9 without a code: refused",
         "Action=Presentation\nIP=10.0.0.9\nID=9\nName=\nLoginCode=",
         -1,
         {}},
        {"-o 3 with a name",
         "Action=Presentation\nIP=10.0.0.9\nID=3\nName=Bo\nLoginCode=",
         1,
         {"10.0.0.9 Connect 10", "10.0.0.9 Login 10.0.0.9 Bo ", "10.0.0.9 StartPlayImage 3"}},
        {"no position: full screen",
         "Action=Presentation\nIP=10.0.0.9\nID=\nName=\nLoginCode=",
         1,
         {"10.0.0.9 Connect 10", "10.0.0.9 Login 10.0.0.9 ann ", "10.0.0.9 StartPlayImage 128"}},
        {"video",
         "Action=Video\nIP=10.0.0.1\nPath=/media/clip.mp4\nName=\nLoginCode=4821",
         1,
         {"10.0.0.1 Connect 10", "10.0.0.1 Login 10.0.0.1 ann 4821",
          "10.0.0.1 PlayVideoFileW /media/clip.mp4 1 0"}},
        {"video of a missing file",
         "Action=Video\nIP=10.0.0.1\nPath=/media/none.mp4\nName=\nLoginCode=4821",
         1,
         {"10.0.0.1 Connect 10", "10.0.0.1 Login 10.0.0.1 ann 4821"}},
        {"stop of an unknown address", "Action=Stop\nIP=10.0.0.1", 1, {}},
        {"pause of an unknown address", "Action=Pause\nIP=10.0.0.1", 1, {}},
        {"empty action", "Action=\nIP=10.0.0.1", -1, {}},
        {"unknown action", "Action=Reboot", 1, {}},
        {"a 5000-byte line", "Action=Video\nIP=10.0.0.1\nPath=/" + std::string(4999, 'a'), -2, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        MakeRunner();  // a fresh client list per row
        EXPECT_EQ(RunFile(r.file), r.result);
        EXPECT_EQ(Take(), r.calls);
    }
}

TEST_F(CommandRunnerTest, ClientsAreKeptAndFoundByAddress) {
    // Position 2 is used so that the later resume shows up as StartPlayImage 2.
    ASSERT_EQ(RunFile("Action=Presentation\nIP=10.0.0.1\nID=2\nName=\nLoginCode=4821"), 1);
    ASSERT_EQ(runner->ClientCount(), 1u);
    // The name and the code mode are taken from the scripted announcement.
    EXPECT_EQ(runner->Client(0).name, "Room");
    EXPECT_EQ(runner->Client(0).codeMode, 0);
    EXPECT_EQ(runner->FindClientByAddress("10.0.0.1"), 0);
    EXPECT_EQ(runner->FindClientByAddress("10.0.0.2"), -1);
    Take();
    // A second login to a connected receiver does not log in again.
    ASSERT_EQ(RunFile("Action=Login\nIP=10.0.0.1\nLoginCode=4821"), 1);
    EXPECT_EQ(Take(), CallLog{});
    // Pause by status: projecting pauses, paused resumes where it was.
    ASSERT_EQ(RunFile("Action=Pause\nIP=10.0.0.1"), 1);
    // The first Pause left the client paused, so this one resumes with the mode it stored, 2.
    ASSERT_EQ(RunFile("Action=Pause\nIP=10.0.0.1"), 1);
    // The status is set by hand: media playing makes Pause call PauseResumeVideoFile, and idle
    // makes it call nothing.
    lastClient->SetStatus(kVrxMediaPlaying);
    ASSERT_EQ(RunFile("Action=Pause\nIP=10.0.0.1"), 1);
    lastClient->SetStatus(kVrxIdle);
    ASSERT_EQ(RunFile("Action=Pause\nIP=10.0.0.1"), 1);
    EXPECT_EQ(Take(), (CallLog{"10.0.0.1 PausePlayImage", "10.0.0.1 StartPlayImage 2",
                               "10.0.0.1 PauseResumeVideoFile"}));
    // Stop makes both stop calls, video first.
    ASSERT_EQ(RunFile("Action=Stop\nIP=10.0.0.1"), 1);
    EXPECT_EQ(Take(), (CallLog{"10.0.0.1 StopVideoFile", "10.0.0.1 StopPlayImage"}));
}

TEST_F(CommandRunnerTest, AFifthPresentationAndASecondVideoDoNothing) {
    // These four clients are all projecting at the same time.
    for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
        ASSERT_EQ(
            RunFile(std::string("Action=Presentation\nIP=") + a + "\nID=1\nName=\nLoginCode=4821"),
            1);
    }
    lastClient->SetStatus(kVrxPaused);  // paused counts as projecting
    Take();
    // The fifth receiver still gets its connect and login, but with four presentations running it
    // gets no StartPlayImage.
    ASSERT_EQ(RunFile("Action=Presentation\nIP=10.0.0.5\nID=1\nName=\nLoginCode=4821"), 1);
    EXPECT_EQ(Take(), (CallLog{"10.0.0.5 Connect 10", "10.0.0.5 Login 10.0.0.5 ann 4821"}));

    lastClient->SetStatus(kVrxMediaPaused);
    ASSERT_EQ(RunFile("Action=Video\nIP=10.0.0.1\nPath=/media/clip.mp4\nName=\nLoginCode="), 1);
    EXPECT_EQ(Take(), CallLog{});

    // Exit stops the five clients in the order they were made, each with the video stop first, and
    // calls onExit once.
    ASSERT_EQ(RunFile("Action=Exit"), 1);
    EXPECT_EQ(exits, 1);
    CallLog expected;
    for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"}) {
        expected.push_back(std::string(a) + " StopVideoFile");
        expected.push_back(std::string(a) + " StopPlayImage");
    }
    EXPECT_EQ(Take(), expected);
}

TEST_F(CommandRunnerTest, LoginCodesNeverReachTheLog) {
    testsupport::TempDir dir;
    Logger log;
    // The logger writes at debug level into the temporary folder, so every line the runner logs
    // ends up in the file read below.
    ASSERT_EQ(log.Open(dir.File("log").c_str(), LOG_DEBUG, false), 0);
    CommandRunner::Hooks hooks;
    hooks.makeClient = [this] { return std::make_unique<ScriptedClient>(&calls, &receivers); };
    hooks.userName = "ann";
    // Unlike the fixture's runner, this one is given a log; its clients still share the fixture's
    // call log.
    CommandRunner logged(std::move(hooks), &log);
    logged.Run({"Login", "10.0.0.1", "", "", "4821", ""});
    logged.Run({"Presentation", "10.0.0.1", "7", "", "9356", ""});
    // The code 12x4 is refused, and the log must hide it all the same.
    logged.Run({"Login", "10.0.0.2", "", "", "12x4", ""});  // refused, still not shown
    const std::string text = testsupport::ReadFile(dir.File("log"));
    // Login codes are written into the log masked as xxxx.
    EXPECT_NE(text.find("LoginCode=xxxx"), std::string::npos) << text;
    for (const char* code : {"4821", "9356", "12x4"}) {
        EXPECT_EQ(text.find(code), std::string::npos) << code;
    }
}

// An action that arrives while a facade call pumps messages waits for the
// action in progress, then runs; after Exit nothing more runs.
TEST_F(CommandRunnerTest, AnActionArrivingDuringAPumpedCallWaits) {
    CommandActionQueue queue;
    queue.Push({"Login", "10.0.0.1", "", "", "4821", ""});
    bool nested = false;
    CommandRunner::Hooks hooks;
    // The lambdas capture by reference, so onLogin reads runner when it is called and sees the
    // runner built below.
    hooks.makeClient = [&] {
        auto client = std::make_unique<ScriptedClient>(&calls, &receivers);
        client->onLogin = [&] {
            // This guard makes only the first Login nest.
            if (!nested) {
                nested = true;
                // What the 10291 handler does when it runs inside the wait.
                queue.Push({"Stop", "10.0.0.1", "", "", "", ""});
                queue.Push({"Exit", "", "", "", "", ""});
                queue.Push({"StopAll", "", "", "", "", ""});
                // This call returns at once and leaves Stop, Exit and StopAll queued, because the
                // outer RunQueued is still inside the Login action.
                runner->RunQueued(queue);
                calls.push_back("(pump returns)");
            }
        };
        return client;
    };
    hooks.onExit = [&](bool) { ++exits; };
    hooks.userName = "ann";
    runner = std::make_unique<CommandRunner>(std::move(hooks), nullptr);
    // After Login returns, this same call takes Stop and then Exit from the queue; Exit ends the
    // run, and the StopAll queued behind it is removed without running.
    runner->RunQueued(queue);
    // The Login calls are followed by Stop's two calls, then Exit's two calls for the one client.
    EXPECT_EQ(Take(), (CallLog{"10.0.0.1 Connect 10", "10.0.0.1 Login 10.0.0.1 ann 4821",
                               "(pump returns)", "10.0.0.1 StopVideoFile", "10.0.0.1 StopPlayImage",
                               "10.0.0.1 StopVideoFile", "10.0.0.1 StopPlayImage"}));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(queue.Size(), 0u);  // StopAll after Exit was dropped
}

}  // namespace
}  // namespace pemuapp
