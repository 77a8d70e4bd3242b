#include "tests/vrxclientsdk/VRPClient/fuzz/receiver_end.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "vrxclientsdk/VRPClient/CmdCodes.h"

void ReceiverEnd::Write(std::span<const uint8_t> bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(m_fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

void ReceiverEnd::EndOfStream() {
    ::shutdown(m_fd.get(), SHUT_WR);
}

bool ReceiverEnd::ReadSome(int waitMs) {
    if (m_closed) {
        return false;
    }
    pollfd pfd{m_fd.get(), POLLIN, 0};
    if (::poll(&pfd, 1, waitMs) <= 0) {
        return true;
    }
    char buffer[4096];
    const ssize_t n = ::recv(m_fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
        m_got.append(buffer, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return true;
    }
    // An end of file, or a reset when the client closed with bytes unread.
    m_closed = true;
    return false;
}

bool ReceiverEnd::WaitUntil(const std::function<bool()>& done, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
            return done();
        }
    }
    return true;
}

bool ReceiverEnd::WaitClosed(int limitMs) {
    WaitUntil([this] { return m_closed; }, limitMs);
    return m_closed;
}

std::vector<uint8_t> ReceiverEnd::Codes() const {
    const std::string prefix(cmd::kCmdPrefix, cmd::kPrefixSize);
    std::vector<uint8_t> codes;
    for (size_t at = m_got.find(prefix);
         at != std::string::npos && at + prefix.size() < m_got.size();
         at = m_got.find(prefix, at + prefix.size() + 1)) {
        codes.push_back(static_cast<uint8_t>(m_got[at + prefix.size()]));
    }
    return codes;
}
