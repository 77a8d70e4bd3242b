// A stand-in for the sender in the log tool's tests. The log tool starts it
// without arguments, so what it does comes from the environment variable
// FAKE_CLIENT: a ','-separated list of steps, done in order:
//   clear       removes the files of the log folder (the folder of the file
//               that "LogFile" names), as the sender does at its start
//   log         writes "fake client <pid>" and "cwd: <working folder>" to
//               the file that "LogFile" in the sender's settings file names
//               ($XDG_CONFIG_HOME/Pemu Quorvane Sender/Quorvane_Sender.ini)
//   lines=N     writes N more lines to that file
//   ready=PATH  makes the file PATH (the test then knows it runs)
//   say=TEXT    writes TEXT and a line end to its standard error
//   instance    takes the sender's single-instance lock "Pemu" in the
//               run-time folder and serves its command socket, as the
//               sender's first copy does: "exit" ends it with code 0 (at
//               the next step, or at once while it sleeps)
//   instance=deaf  the same, but "exit" is taken and changes nothing
//   sleep=MS    sleeps
//   exit=N      ends with code N
// Without steps it ends at once with code 0.
//
// Started with the argument -K it is the sender's exit command instead: it
// sends "exit" to the copy that serves the socket and ends with code 0, or
// with code 1 and a message when no copy runs.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/ini/ini_store.h"
#include "platform/user_folders.h"
#include "platform/window/instance_command_server.h"
#include "platform/window/single_instance_lock.h"

namespace {

constexpr const char* kInstance = "Pemu";
std::atomic<bool> g_exitAsked{false};

std::string LogFileOfTheSettings() {
    const std::string settings = platform::UserFolder(platform::UserFolderKind::kConfig) +
                                 "/Pemu Quorvane Sender/Quorvane_Sender.ini";
    platform::IniStore store(settings);
    store.Load();
    return store.Get("Quorvane_Sender", "LogFile").value_or("");
}

// Sleeps `ms`, or less when the copy was asked to exit; true then.
bool SleepUnlessAsked(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (g_exitAsked) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return g_exitAsked;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::string(argv[1]) != "-K") {
            std::fprintf(stderr, "fake client: unknown argument %s\n", argv[1]);
            return 2;
        }
        if (platform::SendInstanceCommand(kInstance, "", "exit", 2000) != 0) {
            std::fprintf(stderr, "fake client: no copy runs; nothing to end\n");
            return 1;
        }
        return 0;
    }
    std::unique_ptr<platform::SingleInstanceLock> lock;
    std::unique_ptr<platform::InstanceCommandServer> server;
    const char* steps = std::getenv("FAKE_CLIENT");
    std::istringstream list(steps ? steps : "");
    std::ofstream log;
    for (std::string step; std::getline(list, step, ',');) {
        const size_t eq = step.find('=');
        const std::string name = step.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : step.substr(eq + 1);
        if (g_exitAsked) {
            return 0;  // asked between two steps
        }
        if (name == "clear") {
            const std::filesystem::path folder =
                std::filesystem::path(LogFileOfTheSettings()).parent_path();
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
                if (e.is_regular_file()) {
                    std::filesystem::remove(e.path(), ec);
                }
            }
        } else if (name == "log") {
            const std::string path = LogFileOfTheSettings();
            log.open(path, std::ios::app);
            if (!log) {
                std::fprintf(stderr, "fake client: cannot write the log '%s'\n", path.c_str());
                return 90;
            }
            char cwd[4096] = "?";
            if (!::getcwd(cwd, sizeof cwd)) {
                cwd[0] = '\0';
            }
            log << "fake client " << ::getpid() << "\ncwd: " << cwd << "\n" << std::flush;
        } else if (name == "lines") {
            for (int i = 0; i < std::atoi(value.c_str()); ++i) {
                log << "line " << i << ": a & b # 50% ? c+d\n";
            }
            log.flush();
        } else if (name == "ready") {
            std::ofstream(value) << ::getpid();
        } else if (name == "say") {
            std::fprintf(stderr, "%s\n", value.c_str());
        } else if (name == "instance") {
            if (platform::SingleInstanceLock::TryAcquire(kInstance, "", &lock) !=
                platform::SingleInstanceLock::Result::kAcquired) {
                std::fprintf(stderr, "fake client: another copy runs\n");
                return 91;
            }
            const bool deaf = value == "deaf";
            server = platform::InstanceCommandServer::Start(
                kInstance, "", [deaf](const std::string& command) {
                    if (command != "exit") {
                        return std::string("unknown command");
                    }
                    g_exitAsked = !deaf;
                    return std::string();
                });
            if (!server) {
                return 92;
            }
        } else if (name == "sleep") {
            if (SleepUnlessAsked(std::atoi(value.c_str()))) {
                return 0;
            }
        } else if (name == "exit") {
            return std::atoi(value.c_str());
        }
    }
    return 0;
}
