// Shared pieces of the log tool's tests: a private world in a temporary
// folder (XDG config and data folders, a program folder holding Log.ini and
// the fake client under the name "pemu", an empty current folder, a PATH
// of one empty folder and a run-time folder of its own), and helpers around the fake client
// (fake_client.cpp), whose steps come from the FAKE_CLIENT variable.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "logtool/log_paths.h"
#include "logtool/log_session.h"
#include "platform/child_process.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace logtool {

// Log.ini naming the sender, as it is installed beside the tool.
inline constexpr const char* kPemuLogIni =
    "[LOG]\n"
    "AppTempFolderName=Pemu Quorvane Sender\n"
    "ININame=Quorvane_Sender.ini\n"
    "SectionName=Quorvane_Sender\n"
    "AppName=pemu\n"
    "MailTo=support@example.com\n"
    "InstanceName=Pemu\n"
    "ExitCommand=-K\n";

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Blocks until the process has ended, without reaping it: its owner still
// sees the end through waitpid. True when it ended.
inline bool AwaitExitWithoutReaping(pid_t pid) {
    siginfo_t info{};
    int rc = 0;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// True while the process exists and has not ended (a zombie has ended).
inline bool IsRunning(pid_t pid) {
    if (::kill(pid, 0) != 0) {
        return false;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    stat >> pidText >> name >> state;
    return state != "Z";
}

class LogToolWorld {
public:
    LogToolWorld() {
        for (const char* folder : {"config", "data", "bin", "cwd", "path", "run"}) {
            std::filesystem::create_directory(m_dir.Path() / folder);
        }
        std::filesystem::permissions(m_dir.Path() / "run", std::filesystem::perms::owner_all);
        m_env.emplace_back(std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", Config()));
        m_env.emplace_back(std::make_unique<testsupport::ScopedEnv>("XDG_DATA_HOME", Data()));
        m_env.emplace_back(std::make_unique<testsupport::ScopedEnv>("PATH", Folder("path")));
        // The run-time folder of the single-instance locks: this world's own.
        m_env.emplace_back(
            std::make_unique<testsupport::ScopedEnv>("XDG_RUNTIME_DIR", Folder("run")));
        m_env.emplace_back(std::make_unique<testsupport::ScopedEnv>("FAKE_CLIENT", std::nullopt));
        WriteText(Folder("bin") + "/Log.ini", kPemuLogIni);
        std::filesystem::create_symlink(FAKE_CLIENT_PROGRAM, Client());
    }

    std::string Folder(const std::string& name) const { return m_dir.File(name); }
    std::string Config() const { return Folder("config"); }
    std::string Data() const { return Folder("data"); }
    // The program folder (the tool's own), holding Log.ini and "pemu".
    std::string Bin() const { return Folder("bin"); }
    std::string Client() const { return Bin() + "/pemu"; }
    // The file the fake client makes once it runs (its "ready" step).
    std::string ReadyFile() const { return Folder("ready"); }

    SessionSetup Setup() const {
        SessionSetup setup;
        setup.currentFolder = Folder("cwd");
        setup.programFolder = Bin();
        setup.dataFolder = Bin();
        return setup;
    }
    LogConfig PemuConfig() const {
        LogConfig c;
        c.appTempFolderName = "Pemu Quorvane Sender";
        c.iniName = "Quorvane_Sender.ini";
        c.sectionName = "Quorvane_Sender";
        c.appName = "pemu";
        c.mailTo = "support@example.com";
        c.instanceName = "Pemu";
        c.exitArguments = {"-K"};
        c.folder = Bin();
        return c;
    }
    LogPaths Paths() const { return LogPaths::Under(Config(), Data(), PemuConfig()); }

    // The fake client's steps for every later start (FAKE_CLIENT).
    void SetFake(const std::string& steps) { ::setenv("FAKE_CLIENT", steps.c_str(), 1); }

    // The same, with the step "ready" standing for "ready=<ReadyFile()>"; the
    // ready file of an earlier start is removed first.
    void SetFakeReady(const std::string& steps) {
        std::filesystem::remove(ReadyFile());
        std::string expanded;
        std::istringstream list(steps);
        for (std::string step; std::getline(list, step, ',');) {
            expanded +=
                (expanded.empty() ? "" : ",") + (step == "ready" ? "ready=" + ReadyFile() : step);
        }
        SetFake(expanded);
    }
    // Waits up to 5 s for the file `path`; true when it is there.
    static bool AwaitFile(const std::string& path) {
        for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) {
            ::usleep(5000);
        }
        return std::filesystem::exists(path);
    }
    // A copy of the "sender" that the user started before the tool: it
    // holds the lock and serves the socket; nullptr when it did not come up.
    std::unique_ptr<platform::ChildProcess> StartRunningCopy() const {
        const std::string ready = Folder("running");
        auto copy =
            platform::ChildProcess::Start(Client(), {}, nullptr, -1, {},
                                          {"FAKE_CLIENT=instance,ready=" + ready + ",sleep=60000"});
        return copy && AwaitFile(ready) ? std::move(copy) : nullptr;
    }

private:
    testsupport::TempDir m_dir;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
};

}  // namespace logtool
