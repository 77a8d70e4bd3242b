#include "logtool/log_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "logtool/client_program.h"
#include "logtool/running_copy.h"
#include "logtool/settings_edit.h"
#include "platform/clock.h"
#include "platform/syserror.h"

namespace logtool {
namespace {

// The search path journalctl is looked for on when PATH is not set.
constexpr const char* kDefaultPath = "/bin:/usr/bin";
// How much of the end of Console.log a failed start shows.
constexpr size_t kShownOutputBytes = 2048;
constexpr size_t kShownOutputLines = 6;
// How often the wait for the client's end looks.
constexpr uint32_t kStopStepMs = 10;
// How long the exit command may take to hand the request over.
constexpr uint32_t kExitCommandWaitMs = 6000;

std::string ProgramName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        text += (text.empty() ? "" : " ") + w;
    }
    return text;
}

}  // namespace

std::string CollectionResult::Text() const {
    std::string text;
    for (const std::string* line : {&clientEnd, &systemLog, &finish.message}) {
        if (!line->empty()) {
            text += (text.empty() ? "" : "\n") + *line;
        }
    }
    return text;
}

LogSession::LogSession(SessionSetup setup, platform::UrlOpener* opener)
    : m_setup(std::move(setup)), m_opener(opener) {}

LogSession::~LogSession() = default;

ConfigResult LogSession::ReadConfig() const {
    return LoadLogConfig(m_setup.currentFolder, m_setup.dataFolder);
}

bool LogSession::Start(FinishMode mode) {
    m_error.clear();
    m_notice.clear();
    if (m_client) {
        m_error = "a client is already being watched";
        return false;
    }
    ConfigResult read = ReadConfig();
    if (!read.config) {
        m_error = read.error;
        return false;
    }
    const LogConfig& config = *read.config;
    std::optional<LogPaths> paths = LogPaths::FromUserFolders(config, &m_error);
    if (!paths) {
        return false;
    }
    // The program is found before anything is written: a tool that cannot
    // start its client changes nothing.
    std::string program = FindClientProgram(config.appName, m_setup.chosenClient,
                                            m_setup.programFolder, m_setup.currentFolder, &m_error);
    if (program.empty()) {
        return false;
    }
    // A copy that runs already would take the start over and end it at
    // once, and its own logging is not switched on.
    if (!config.instanceName.empty() && IsCopyRunning(config.instanceName)) {
        const std::string exit =
            config.exitArguments.empty()
                ? std::string()
                : " (\"" + config.appName + " " + Joined(config.exitArguments) + "\" ends it)";
        m_error = config.appName + " is already running. Close it first" + exit +
                  ", then start again: the logs are collected only from a copy that this tool "
                  "starts.";
        return false;
    }
    if (!PrepareLogging(config, *paths, &m_error, &m_notice)) {
        return false;
    }
    platform::UniqueFd console(
        ::open(paths->runningConsoleLog.c_str(),
               O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!console.valid()) {
        m_error = paths->runningConsoleLog + ": " + platform::SystemErrorText(errno);
        return false;
    }
    m_logBefore = StampOf(paths->sdkLog);
    m_startTime = std::time(nullptr);
    m_client = RunClient(program, {}, console.get(), &m_error);
    if (!m_client) {
        return false;
    }
    m_config = std::move(*read.config);
    m_paths = std::move(*paths);
    m_clientPath = std::move(program);
    m_console = std::move(console);
    m_mode = mode;
    m_stop = StopState::kNone;
    m_status.reset();
    return true;
}

bool LogSession::ClientHasEnded() {
    if (!m_client) {
        return true;
    }
    int status = 0;
    if (m_client->HasExited(&status)) {
        m_status = status;
        return true;
    }
    if (m_stop == StopState::kAsked && Clock().NowMs() >= m_exitDeadlineMs) {
        Signal();  // it took the request and did not end in time
        return true;
    }
    return false;
}

void LogSession::StopClient() {
    if (!m_client || ClientHasEnded()) {
        return;
    }
    if (m_stop == StopState::kNone && AskToExit()) {
        return;
    }
    Signal();
}

bool LogSession::AskToExit() {
    if (m_config.exitArguments.empty()) {
        return false;
    }
    std::string error;
    auto command = RunClient(m_clientPath, m_config.exitArguments, m_console.get(), &error);
    if (!command) {
        return false;
    }
    // The command ends once the running copy has taken the request (the
    // sender waits 5 s for that); one that takes longer is ended.
    int status = 0;
    if (!command->WaitFor(kExitCommandWaitMs, &status)) {
        command->Terminate(kStopGraceMs);
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return false;  // not taken: no copy listened, or it refused
    }
    m_stop = StopState::kAsked;
    m_exitDeadlineMs = Clock().NowMs() + m_setup.exitWaitMs;
    return true;
}

platform::Clock& LogSession::Clock() const {
    return m_setup.clock ? *m_setup.clock : platform::SystemClock();
}

void LogSession::Signal() {
    m_stop = StopState::kSignalled;
    m_status = m_client->Terminate(kStopGraceMs);
}

std::optional<LogSession::FileStamp> LogSession::StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileStamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::string LogSession::LastOutput(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    const std::streamoff from = std::max<std::streamoff>(0, size - kShownOutputBytes);
    file.seekg(from);
    std::string tail(static_cast<size_t>(size - from), '\0');
    file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<size_t>(std::max<std::streamsize>(0, file.gcount())));
    std::vector<std::string> lines;
    std::istringstream text(tail);
    for (std::string line; std::getline(text, line);) {
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
    }
    if (from > 0 && !lines.empty()) {
        lines.erase(lines.begin());  // cut in the middle
    }
    const size_t first = lines.size() > kShownOutputLines ? lines.size() - kShownOutputLines : 0;
    std::string shown;
    for (size_t i = first; i < lines.size(); ++i) {
        shown += (shown.empty() ? "" : "\n") + lines[i];
    }
    return shown;
}

std::string LogSession::EndText(int status) const {
    const std::string program = ProgramName(m_clientPath);
    switch (m_stop) {
        case StopState::kSignalled:
            return program + " was stopped.";
        case StopState::kAsked:
            return program + " ended when asked (code " +
                   std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 0) + ").";
        case StopState::kNone:
            break;
    }
    if (!WIFEXITED(status)) {
        return program + " ended by signal " + std::to_string(WTERMSIG(status)) + ".";
    }
    const std::string code = std::to_string(WEXITSTATUS(status));
    if (StampOf(m_paths.sdkLog) == m_logBefore) {
        return program + " ended with code " + code + " without writing its log.";
    }
    return program + " ended with code " + code + ".";
}

CollectionResult LogSession::Finish() {
    CollectionResult result;
    if (!m_client) {
        return result;
    }
    StopClient();
    // The window is closing or the loop has ended: the client gets the
    // same time to end in real time, however the watch's clock runs.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_setup.exitWaitMs);
    while (!ClientHasEnded()) {
        if (std::chrono::steady_clock::now() >= end) {
            Signal();
            break;
        }
        platform::SleepMs(kStopStepMs);
    }
    const int status = m_status.value_or(0);
    const bool logWritten = StampOf(m_paths.sdkLog) != m_logBefore;
    result.clientEnd = EndText(status);
    m_client.reset();
    m_console.reset();
    // Into the log folder with the other logs, now that the client, which
    // empties that folder at its start, has ended.
    const std::string console =
        ::rename(m_paths.runningConsoleLog.c_str(), m_paths.consoleLog.c_str()) == 0
            ? m_paths.consoleLog
            : m_paths.runningConsoleLog;
    if (m_stop == StopState::kNone && WIFEXITED(status) && WEXITSTATUS(status) != 0 &&
        !logWritten) {
        // It never got as far as its log: there is nothing to collect, and
        // what it printed says why.
        result.startFailed = true;
        const std::string said = LastOutput(console);
        result.clientEnd = ProgramName(m_clientPath) + " did not start: it ended with code " +
                           std::to_string(WEXITSTATUS(status)) + " before writing its log." +
                           (said.empty() ? " It printed nothing." : " It said:\n" + said);
        result.finish.message = "What it printed is in " + console;
        return result;
    }
    const char* path = std::getenv("PATH");
    result.systemLog = CollectSystemLog(m_startTime, m_paths.systemLog, m_setup.systemLogLimits,
                                        path ? path : kDefaultPath)
                           .line;
    result.finish = m_mode == FinishMode::kMail
                        ? SendLogByMail(m_opener, m_config.mailTo, m_config.appTempFolderName,
                                        m_paths.sdkLog, m_setup.openResult)
                        : OpenLogFolder(m_opener, m_paths.logFolder, m_setup.openResult);
    return result;
}

}  // namespace logtool
