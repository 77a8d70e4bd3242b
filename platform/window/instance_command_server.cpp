#include "platform/window/instance_command_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/socket.h"
#include "platform/syserror.h"
#include "platform/thread.h"
#include "platform/window/instance_directory.h"
#include "platform/window/window_log.h"

namespace platform {
namespace {

constexpr char kAnswerOk[] = "OK\n";
// A refused command: this, the reason, a line break.
constexpr char kAnswerNo[] = "NO ";

void SetReason(std::string* error, std::string text) {
    if (error) {
        *error = std::move(text);
    }
}

// Empty when there is none; why goes to *error when error is not null.
std::string SocketPath(const std::string& name, const std::string& dir,
                       std::string* error = nullptr) {
    if (name.empty() || name.find('/') != std::string::npos) {
        SetReason(error, "\"" + name + "\" is no instance name");
        return {};
    }
    std::string folder = dir.empty() ? InstanceDirectory(error) : dir;
    if (folder.empty()) {
        return {};
    }
    return folder + "/" + name + ".sock";
}

// False when the path does not fit a socket address.
bool FillAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr->sun_path)) {
        return false;
    }
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::unique_ptr<InstanceCommandServer> InstanceCommandServer::Start(const std::string& name,
                                                                    const std::string& dir,
                                                                    Callback callback,
                                                                    std::string* error) {
    std::string path = SocketPath(name, dir, error);
    sockaddr_un addr;
    if (!path.empty() && !FillAddress(path, &addr)) {
        SetReason(error, path + " is too long for a socket");
        path.clear();
    }
    if (path.empty() || !callback) {
        WindowLog("no usable command socket for \"%s\"", name.c_str());
        return nullptr;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const std::string why = "cannot make the command socket: " + SystemErrorText(errno);
        SetReason(error, why);
        WindowLog("%s", why.c_str());
        return nullptr;
    }
    ::unlink(path.c_str());  // a copy that ended left its socket file
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 8) != 0) {
        const std::string why = "cannot listen on " + path + ": " + SystemErrorText(errno);
        SetReason(error, why);
        WindowLog("%s", why.c_str());
        ::close(fd);
        return nullptr;
    }
    ::chmod(path.c_str(), 0600);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    std::unique_ptr<InstanceCommandServer> server(
        new InstanceCommandServer(fd, wake[0], wake[1], path, std::move(callback)));
    server->m_thread = StartThread("instance-server", [s = server.get()] { s->Run(); });
    if (!server->m_thread) {
        WindowLog("cannot start the thread of %s", server->m_path.c_str());
        return nullptr;
    }
    return server;
}

InstanceCommandServer::InstanceCommandServer(int listenFd, int wakeRead, int wakeWrite,
                                             std::string path, Callback callback)
    : m_listenFd(listenFd),
      m_wakeRead(wakeRead),
      m_wakeWrite(wakeWrite),
      m_path(std::move(path)),
      m_callback(std::move(callback)) {}

InstanceCommandServer::~InstanceCommandServer() {
    char byte = 1;
    ssize_t written = ::write(m_wakeWrite, &byte, 1);
    (void)written;
    JoinThread(m_thread);
    ::close(m_listenFd);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    ::unlink(m_path.c_str());
}

void InstanceCommandServer::Run() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            WindowLog("command socket wait failed: %s", SystemErrorText(errno).c_str());
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        Serve(fd);
        CloseSocketHandle(fd);
    }
}

// One peer: same user only, one line within the limits, then "OK".
void InstanceCommandServer::Serve(int fd) {
    ucred peer{};
    socklen_t len = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid()) {
        WindowLog("command from another user refused");
        return;
    }
    std::string line;
    char buffer[512];
    while (line.find('\n') == std::string::npos) {
        if (PollReadable(fd, kInstanceCommandReadMs) <= 0) {
            WindowLog("command peer sent no complete line; dropped");
            return;
        }
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            WindowLog("command peer closed before a complete line; dropped");
            return;
        }
        line.append(buffer, static_cast<size_t>(n));
        if (line.size() > kMaxInstanceCommand + 1) {
            WindowLog("command longer than %zu bytes refused", kMaxInstanceCommand);
            return;
        }
    }
    line.resize(line.find('\n'));
    if (line.size() > kMaxInstanceCommand) {
        WindowLog("command longer than %zu bytes refused", kMaxInstanceCommand);
        return;
    }
    const std::string refusal = m_callback(line);
    if (refusal.empty()) {
        SendNoSignal(fd, kAnswerOk, sizeof(kAnswerOk) - 1, 0);
        return;
    }
    // One line: the refusal's own line breaks would end it early.
    std::string answer = kAnswerNo + refusal.substr(0, kMaxInstanceCommand);
    for (char& ch : answer) {
        ch = ch == '\n' ? ' ' : ch;
    }
    answer += "\n";
    SendNoSignal(fd, answer.data(), answer.size(), 0);
}

int SendInstanceCommand(const std::string& name, const std::string& dir, const std::string& command,
                        int timeoutMs, std::string* refusal) {
    if (command.size() > kMaxInstanceCommand || command.find('\n') != std::string::npos) {
        return -EMSGSIZE;
    }
    std::string path = SocketPath(name, dir);
    sockaddr_un addr;
    if (path.empty()) {
        return -ENOENT;
    }
    if (!FillAddress(path, &addr)) {
        return -ENAMETOOLONG;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -errno;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        int err = errno;
        CloseSocketHandle(fd);
        return -err;
    }
    std::string line = command + "\n";
    size_t sent = 0;
    while (sent < line.size()) {
        ssize_t n = SendNoSignal(fd, line.data() + sent, line.size() - sent, 0);
        if (n <= 0) {
            int err = n < 0 ? errno : EPIPE;
            CloseSocketHandle(fd);
            return -err;
        }
        sent += static_cast<size_t>(n);
    }
    std::string answer;
    char buffer[512];
    while (answer.find('\n') == std::string::npos && answer.size() <= kMaxInstanceCommand + 8) {
        int ready = PollReadable(fd, timeoutMs);
        if (ready <= 0) {
            CloseSocketHandle(fd);
            return ready == 0 ? -ETIMEDOUT : ready;
        }
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    CloseSocketHandle(fd);
    if (answer == kAnswerOk) {
        return 0;
    }
    if (answer.rfind(kAnswerNo, 0) == 0 && !answer.empty() && answer.back() == '\n') {
        if (refusal) {
            *refusal = answer.substr(sizeof(kAnswerNo) - 1, answer.size() - sizeof(kAnswerNo));
        }
        return -EPERM;
    }
    return -EPROTO;
}

}  // namespace platform
