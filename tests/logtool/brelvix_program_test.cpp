// The program itself, run as a user runs it: --help and wrong words,
// "brelvix --run" printing the log folder or the mail link once the fake
// client has ended, a configuration error, a copy that already runs, the
// real sender failing to start, SIGTERM asking the client to end (and
// stopping only the client it started), and the terminal kept free of what
// the client and journalctl print. Real processes and real time: each
// collection takes one watch interval (3 s).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>

#include "platform/child_process.h"
#include "platform/unique_fd.h"
#include "tests/logtool/logtool_test_support.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/XvfbServer.h"

namespace logtool {
namespace {

using testsupport::ReadFile;

// brelvix started in the world's current folder with its standard output
// and error read through pipes of their own.
class BrelvixProcess {
public:
    explicit BrelvixProcess(const std::vector<std::string>& args, const std::string& folder) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        m_out.reset(out[0]);
        platform::UniqueFd outWrite(out[1]);
        if (::pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        m_err.reset(err[0]);
        platform::UniqueFd errWrite(err[1]);
        m_child = platform::ChildProcess::Start(BRELVIX_PROGRAM, args, nullptr, outWrite.get(),
                                                folder, {}, errWrite.get());
    }

    bool Started() const { return m_child != nullptr; }
    pid_t Pid() const { return m_child->Pid(); }

    // Reads until a line starts with `prefix` (true) or the output ends or
    // 10 s pass (false).
    bool AwaitLine(const std::string& prefix) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::istringstream lines(m_text);
            for (std::string line; std::getline(lines, line);) {
                if (line.starts_with(prefix) && lines.good()) {
                    return true;
                }
            }
            if (!ReadSome(deadline)) {
                return false;
            }
        }
    }

    // Reads to the end of the output and waits for the exit; the exit code,
    // or -1 when it did not end within 15 s.
    int Finish() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (ReadSome(deadline)) {
        }
        int status = 0;
        while (!m_child->HasExited(&status)) {
            if (std::chrono::steady_clock::now() > deadline) {
                m_child->Terminate(100);
                return -1;
            }
            ::usleep(10000);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& Output() const { return m_text; }
    const std::string& Errors() const { return m_errors; }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream text(m_text);
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    // Reads what either pipe has; false once both have ended or the time
    // has passed.
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p[2] = {{m_out.get(), POLLIN, 0}, {m_err.get(), POLLIN, 0}};
        if (left.count() <= 0 || (!m_out.valid() && !m_err.valid()) ||
            ::poll(p, 2, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        std::pair<platform::UniqueFd*, std::string*> ends[2] = {{&m_out, &m_text},
                                                                {&m_err, &m_errors}};
        for (int i = 0; i < 2; ++i) {
            if (p[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(ends[i].first->get(), buffer, sizeof buffer);
            if (n <= 0) {
                ends[i].first->reset();  // poll skips a negative descriptor
            } else {
                ends[i].second->append(buffer, static_cast<size_t>(n));
            }
        }
        return true;
    }

    platform::UniqueFd m_out;
    platform::UniqueFd m_err;
    std::unique_ptr<platform::ChildProcess> m_child;
    std::string m_text;
    std::string m_errors;
};

class BrelvixProgramTest : public ::testing::Test {
protected:
    void SetUp() override { WriteText(Cwd() + "/Log.ini", kPemuLogIni); }
    std::string Cwd() const { return world.Folder("cwd"); }
    std::vector<std::string> RunArgs(bool mail) const {
        std::vector<std::string> args = {"--run", "--no-open", "--client", world.Client()};
        if (mail) {
            args.insert(args.begin() + 1, "--mail");
        }
        return args;
    }

    LogToolWorld world;
};

TEST_F(BrelvixProgramTest, HelpWrongWordsAndAConfigurationError) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string output;  // the start of standard output
    } cases[] = {
        {{"--help"}, 0, "Usage: brelvix [--run] [--mail] [--client PATH] [--no-open]\n"},
        {{"--run", "--bogus"}, 2, ""},
        {{"--client"}, 2, ""},
        {{"--client="}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        BrelvixProcess brelvix(c.args, Cwd());
        ASSERT_TRUE(brelvix.Started());
        EXPECT_EQ(brelvix.Finish(), c.exit);
        EXPECT_TRUE(brelvix.Output().starts_with(c.output)) << brelvix.Output();
        if (c.output.empty()) {
            EXPECT_EQ(brelvix.Output(), "");
        }
    }

    world.SetFake("ready=" + world.ReadyFile());
    WriteText(Cwd() + "/Log.ini", "[LOG]\nAppTempFolderName=Pemu Quorvane Sender\n");
    BrelvixProcess broken(RunArgs(false), Cwd());
    ASSERT_TRUE(broken.Started());
    EXPECT_EQ(broken.Finish(), 1);
    EXPECT_EQ(broken.Output(), "");
    EXPECT_FALSE(std::filesystem::exists(world.ReadyFile())) << "nothing started";
    EXPECT_FALSE(std::filesystem::exists(world.Paths().settingsFile)) << "nothing written";
}

TEST_F(BrelvixProgramTest, ARunPrintsTheLogFolderOrTheMailLinkLast) {
    for (bool mail : {false, true}) {
        SCOPED_TRACE(mail ? "mail" : "folder");
        world.SetFake("log,exit=0");
        BrelvixProcess brelvix(RunArgs(mail), Cwd());
        ASSERT_TRUE(brelvix.Started());
        EXPECT_EQ(brelvix.Finish(), 0);
        const std::vector<std::string> lines = brelvix.Lines();
        ASSERT_EQ(lines.size(), 5u) << brelvix.Output();
        EXPECT_TRUE(lines[0].starts_with("Watching " + world.Client() + " (process ")) << lines[0];
        EXPECT_EQ(lines[1], "pemu ended with code 0.");
        const LogPaths paths = world.Paths();
        if (mail) {
            EXPECT_TRUE(
                lines[4].starts_with("mailto:support@example.com?subject=Pemu%20Quorvane%"
                                     "20Sender%20Test%20Log&body="))
                << lines[4];
            EXPECT_NE(lines[4].find("fake%20client%20"), std::string::npos) << lines[4];
        } else {
            EXPECT_EQ(lines[3], "The logs are in " + paths.logFolder);
            EXPECT_EQ(lines[4], paths.logFolder);
        }
        EXPECT_TRUE(ReadFile(paths.sdkLog).starts_with("fake client "));
    }
}

TEST_F(BrelvixProgramTest, SigtermStopsOnlyTheClientItStarted) {
    world.SetFake("sleep=60000");
    auto other = platform::ChildProcess::Start(world.Client(), {});
    ASSERT_NE(other, nullptr);
    BrelvixProcess brelvix(RunArgs(false), Cwd());
    ASSERT_TRUE(brelvix.Started());
    ASSERT_TRUE(brelvix.AwaitLine("Watching ")) << brelvix.Output();
    const std::string watching = brelvix.Lines()[0];
    const size_t at = watching.find("(process ") + 9;
    const pid_t client = static_cast<pid_t>(std::stol(watching.substr(at)));
    ASSERT_TRUE(IsRunning(client));

    ASSERT_EQ(::kill(brelvix.Pid(), SIGTERM), 0);
    EXPECT_EQ(brelvix.Finish(), 0);
    const std::vector<std::string> lines = brelvix.Lines();
    ASSERT_GE(lines.size(), 2u) << brelvix.Output();
    EXPECT_EQ(lines[1], "pemu was stopped.");
    EXPECT_FALSE(IsRunning(client));
    EXPECT_TRUE(IsRunning(other->Pid())) << "another copy of the same program keeps running";
}

TEST_F(BrelvixProgramTest, ACopyThatRunsAlreadyIsNamedAndNothingStarts) {
    auto other = world.StartRunningCopy();
    ASSERT_NE(other, nullptr);
    world.SetFake("ready=" + world.ReadyFile());
    BrelvixProcess brelvix(RunArgs(false), Cwd());
    ASSERT_TRUE(brelvix.Started());
    EXPECT_EQ(brelvix.Finish(), 1);
    EXPECT_EQ(brelvix.Output(), "");
    EXPECT_EQ(brelvix.Errors(),
              "brelvix: not started: pemu is already running. Close it first (\"pemu -K\" ends "
              "it), then start again: the logs are collected only from a copy that this tool "
              "starts.\n");
    EXPECT_FALSE(std::filesystem::exists(world.ReadyFile())) << "nothing started";
    EXPECT_TRUE(IsRunning(other->Pid()));
}

// The sender itself without a display: it ends at once with its own
// message, which is what the user is shown.
TEST_F(BrelvixProgramTest, TheSenderThatCannotStartIsReportedWithItsOwnMessage) {
    testsupport::ScopedEnv noDisplay("DISPLAY", std::nullopt);
    BrelvixProcess brelvix({"--run", "--no-open", "--client", PEMU_PROGRAM}, Cwd());
    ASSERT_TRUE(brelvix.Started());
    EXPECT_EQ(brelvix.Finish(), 1);
    const std::vector<std::string> lines = brelvix.Lines();
    ASSERT_EQ(lines.size(), 1u) << brelvix.Output();
    EXPECT_TRUE(lines[0].starts_with("Watching " + std::string(PEMU_PROGRAM))) << lines[0];
    EXPECT_TRUE(brelvix.Errors().starts_with(
        "brelvix: pemu did not start: it ended with code 1 before writing its log. It said:\n"))
        << brelvix.Errors();
    EXPECT_NE(brelvix.Errors().find("\npemu: cannot open the display (DISPLAY is not set)\n"),
              std::string::npos)
        << brelvix.Errors();
    EXPECT_TRUE(
        brelvix.Errors().ends_with("What it printed is in " + world.Paths().consoleLog + "\n"))
        << brelvix.Errors();
}

// Ctrl+C (SIGTERM here) asks the client to end with its exit command; a
// second one stops it at once.
TEST_F(BrelvixProgramTest, AStopAsksTheClientToEndAndASecondStopsIt) {
    struct Case {
        std::string steps;
        int stops;
        std::string end;
    } cases[] = {
        {"clear,instance,log,ready,sleep=60000", 1, "pemu ended when asked (code 0)."},
        {"instance=deaf,log,ready,sleep=60000", 2, "pemu was stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // Ready once it serves its command socket.
        world.SetFakeReady(c.steps);
        BrelvixProcess brelvix(RunArgs(false), Cwd());
        ASSERT_TRUE(brelvix.Started());
        ASSERT_TRUE(brelvix.AwaitLine("Watching ")) << brelvix.Output();
        ASSERT_TRUE(world.AwaitFile(world.ReadyFile()));
        ASSERT_EQ(::kill(brelvix.Pid(), SIGTERM), 0);
        ASSERT_TRUE(brelvix.AwaitLine("Asked pemu to end; Ctrl+C again stops it at once."))
            << brelvix.Output();
        if (c.stops == 2) {
            ASSERT_EQ(::kill(brelvix.Pid(), SIGTERM), 0);
        }
        EXPECT_EQ(brelvix.Finish(), 0);
        const std::vector<std::string> lines = brelvix.Lines();
        ASSERT_GE(lines.size(), 3u) << brelvix.Output();
        EXPECT_EQ(lines[2], c.end);
        EXPECT_EQ(brelvix.Errors(), "");
    }
}

// The sender itself on a private X server: Ctrl+C runs its own exit
// command ("pemu -K"), and it ends by itself, with no signal.
TEST_F(BrelvixProgramTest, TheSenderEndsByItsOwnExitCommand) {
    const char* netns = std::getenv("PEMU_NETNS");
    if (!netns || std::string(netns) != "1") {
        GTEST_SKIP() << "the sender looks for receivers by broadcast: run in scripts/in-netns";
    }
    std::optional<testsupport::XvfbServer> xvfb;
    {
        // Xvfb is found on the system's PATH, not the world's.
        testsupport::ScopedEnv path("PATH", "/usr/bin:/bin");
        xvfb.emplace(1280, 800);
    }
    if (!xvfb->Ok()) {
        GTEST_SKIP() << "cannot start Xvfb: " << xvfb->Error();
    }
    testsupport::ScopedEnv display("DISPLAY", xvfb->Display());
    // Not its first start, whose box would wait for the user.
    std::filesystem::create_directories(world.Paths().senderConfigFolder);
    WriteText(world.Paths().settingsFile, "[Quorvane_Sender]\nFirstTimeStartApplication=false\n");
    BrelvixProcess brelvix({"--run", "--no-open", "--client", PEMU_PROGRAM}, Cwd());
    ASSERT_TRUE(brelvix.Started());
    ASSERT_TRUE(brelvix.AwaitLine("Watching ")) << brelvix.Output() << brelvix.Errors();
    // Its start is done once its window has handed the sender server its
    // identity (the library log says "OnStandby"): a stop then does not
    // wait for the start's own work.
    const auto started = std::chrono::steady_clock::now();
    while (ReadFile(world.Paths().sdkLog).find("OnStandby") == std::string::npos &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
        ::usleep(20000);
    }
    ASSERT_NE(ReadFile(world.Paths().sdkLog).find("OnStandby"), std::string::npos)
        << ReadFile(world.Paths().sdkLog);
    ASSERT_EQ(::kill(brelvix.Pid(), SIGTERM), 0);
    EXPECT_EQ(brelvix.Finish(), 0);
    const std::vector<std::string> lines = brelvix.Lines();
    ASSERT_GE(lines.size(), 4u) << brelvix.Output() << brelvix.Errors();
    EXPECT_EQ(lines[1], "Asked pemu to end; Ctrl+C again stops it at once.");
    EXPECT_EQ(lines[2], "pemu ended when asked (code 0).");
    EXPECT_EQ(lines.back(), world.Paths().logFolder);
    EXPECT_EQ(brelvix.Errors(), "");
}

// What the client and journalctl print ("No journal files were found.")
// goes into the log folder, not to the user's terminal.
TEST_F(BrelvixProgramTest, WhatTheClientAndJournalctlPrintStaysOffTheTerminal) {
    const std::string journal = world.Folder("path") + "/journalctl";
    WriteText(journal,
              "#!/bin/sh\necho 'No journal files were found.' >&2\necho '-- No entries --'\n");
    ::chmod(journal.c_str(), 0755);
    // It clears its log folder at its start, as the sender does.
    world.SetFake("clear,log,say=client chatter,exit=0");
    BrelvixProcess brelvix(RunArgs(false), Cwd());
    ASSERT_TRUE(brelvix.Started());
    EXPECT_EQ(brelvix.Finish(), 0);
    EXPECT_EQ(brelvix.Errors(), "");
    const LogPaths paths = world.Paths();
    EXPECT_EQ(brelvix.Lines().at(2), "System log: " + paths.systemLog) << brelvix.Output();
    EXPECT_EQ(ReadFile(paths.systemLog), "No journal files were found.\n-- No entries --\n");
    EXPECT_EQ(ReadFile(paths.consoleLog), "client chatter\n");
}

}  // namespace
}  // namespace logtool
