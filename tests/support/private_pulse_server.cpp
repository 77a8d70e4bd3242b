#include "tests/support/private_pulse_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/ScopedEnv.h"

namespace testsupport {

bool PrivatePulseServer::Installed() {
    return ::access(kServerPath, X_OK) == 0;
}

PrivatePulseServer::PrivatePulseServer() {
    const std::string runtime = m_dir.File("runtime");
    ::mkdir(runtime.c_str(), 0700);
    m_socket = m_dir.File("native");
    // The daemon keeps its state and looks for its configuration here, not in
    // the user's folders.
    ScopedEnv home("HOME", m_dir.Path().string());
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime);
    ScopedEnv config("XDG_CONFIG_HOME", m_dir.Path().string());
    m_server = platform::ChildProcess::Start(
        kServerPath, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                      "--system=no", "--log-target=file:" + m_dir.File("server.log"),
                      std::string("--load=module-null-sink sink_name=") + kSinkName,
                      "--load=module-native-protocol-unix auth-anonymous=1 socket=" + m_socket});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat st {};
    while (m_server && !m_server->HasExited() && ::stat(m_socket.c_str(), &st) != 0 &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

PrivatePulseServer::~PrivatePulseServer() = default;

bool PrivatePulseServer::Running() {
    struct stat st {};
    return m_server && !m_server->HasExited() && ::stat(m_socket.c_str(), &st) == 0;
}

void PrivatePulseServer::Stop() {
    if (m_server) {
        m_server->Terminate(platform::ChildProcess::kDefaultGraceMs);
    }
}

std::string PrivatePulseServer::Log() const {
    return ReadFile(m_dir.File("server.log"));
}

}  // namespace testsupport
