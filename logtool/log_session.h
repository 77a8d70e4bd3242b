// One collection of logs: LogSession, the core both front ends (the window
// and the command line) drive.
//
//   Start(mode)      reads Log.ini again, refuses when a copy of the client
//                    already runs (running_copy.h), switches the client's
//                    logging on (settings_edit.h) and starts the client with
//                    its output and errors going to Console.log (beside the
//                    log folder while it runs, moved into it at the end:
//                    the sender empties that folder at its start); on any
//                    error nothing is started and Error() says why
//   ClientHasEnded() the watch: asked every kWatchIntervalMs by the front
//                    end's timer or loop
//   StopClient()     asks the started client to end with its own exit
//                    command (Log.ini's ExitCommand, run as a second start
//                    of the client, which hands it to the running copy, and
//                    waited for); when that command fails, or the client
//                    has not ended kExitWaitMs later (seen by
//                    ClientHasEnded), or at a second StopClient, the client
//                    is ended by its process: SIGTERM and then SIGKILL
//                    after kStopGraceMs
//   Finish()         collects the system log and opens the log folder or a
//                    mail message (mode), stopping the client first if it
//                    still runs; the session is then idle again. A client
//                    that ended by itself with an error before it wrote its
//                    log did not start: the result says so with what it
//                    printed, and nothing is collected or opened
//
// The client is the process this session started, kept as a ChildProcess:
// it is never looked for or signalled by name, and a session that ends while
// the client runs stops it.
//
// THREADING: one owner thread (the user-interface thread in the window).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "logtool/finish.h"
#include "logtool/log_config.h"
#include "logtool/log_paths.h"
#include "logtool/system_log.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/unique_fd.h"
#include "platform/url_opener.h"

namespace logtool {

// How often the front ends look whether the client still runs.
inline constexpr uint32_t kWatchIntervalMs = 3000;
// How long a client asked to end by its exit command may take before it is
// signalled: the sender ends its sessions with the receivers and restores
// the screen first.
inline constexpr uint32_t kExitWaitMs = 10000;
// How long a signalled client may take to end before it is killed.
inline constexpr uint32_t kStopGraceMs = 2000;

// 1: open the log folder; 2: send the log by mail.
enum class FinishMode { kOpenFolder = 1, kMail = 2 };

struct SessionSetup {
    std::string currentFolder;
    std::string programFolder;  // where this tool is
    std::string dataFolder;     // where Log.ini is installed
    std::string chosenClient;   // the client the user named; empty: found by AppName
    bool openResult = true;     // false: the result is named, not opened
    SystemLogLimits systemLogLimits;
    // How long a client that took its exit command may take to end, on
    // `clock` (null: the system's), the clock of the watch.
    uint32_t exitWaitMs = kExitWaitMs;
    platform::Clock* clock = nullptr;
};

struct CollectionResult {
    // The client ended by itself with an error before it wrote its log:
    // nothing was collected.
    bool startFailed = false;
    std::string clientEnd;  // how the client ended (with what it printed when it failed)
    std::string systemLog;  // "System log: ..."
    FinishResult finish;
    // The lines above for the user, one per line.
    std::string Text() const;
};

class LogSession {
public:
    // `opener` is borrowed (null: no opener installed).
    LogSession(SessionSetup setup, platform::UrlOpener* opener);
    ~LogSession();
    LogSession(const LogSession&) = delete;
    LogSession& operator=(const LogSession&) = delete;

    // Log.ini as it is now (for the window's texts).
    ConfigResult ReadConfig() const;

    // See above. False with Error() when nothing was started; also false
    // while a client is being watched.
    bool Start(FinishMode mode);
    const std::string& Error() const { return m_error; }
    // A remark of the last Start that did not stop it (empty: none).
    const std::string& Notice() const { return m_notice; }

    bool IsWatching() const { return m_client != nullptr; }
    pid_t ClientPid() const { return m_client ? m_client->Pid() : -1; }
    const std::string& ClientPath() const { return m_clientPath; }
    FinishMode Mode() const { return m_mode; }
    // Of the last Start that read them.
    const LogConfig& Config() const { return m_config; }
    const LogPaths& Paths() const { return m_paths; }

    // True when no client is watched or the watched one has ended (a client
    // that was asked to end and has not within kExitWaitMs is ended here).
    bool ClientHasEnded();
    // See above; only while watching.
    void StopClient();
    // The client was asked to end by its exit command and is not yet
    // signalled: another StopClient signals it at once.
    bool ExitAsked() const { return m_stop == StopState::kAsked; }
    // Only while watching; an idle session gives an empty result.
    CollectionResult Finish();

private:
    enum class StopState { kNone, kAsked, kSignalled };
    // The log file's size and time of change (nullopt: missing).
    struct FileStamp {
        off_t size = 0;
        std::time_t seconds = 0;
        long nanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> StampOf(const std::string& path);

    // Runs the exit command and waits for it; true when the running copy
    // took the request (the client is then given exitWaitMs to end).
    bool AskToExit();
    platform::Clock& Clock() const;
    void Signal();
    std::string EndText(int status) const;
    // The last lines the client printed (Console.log at `path`), for a
    // failed start.
    static std::string LastOutput(const std::string& path);

    SessionSetup m_setup;
    platform::UrlOpener* m_opener;
    LogConfig m_config;
    LogPaths m_paths;
    FinishMode m_mode = FinishMode::kOpenFolder;
    std::unique_ptr<platform::ChildProcess> m_client;
    std::string m_clientPath;
    std::time_t m_startTime = 0;
    std::optional<FileStamp> m_logBefore;
    platform::UniqueFd m_console;   // Console.log, for the client and its exit command
    uint64_t m_exitDeadlineMs = 0;  // on Clock()
    StopState m_stop = StopState::kNone;
    std::optional<int> m_status;  // wait status once ended
    std::string m_error;
    std::string m_notice;
};

}  // namespace logtool
