#include "vrxclientsdk/VRXClient/audio/sonavel/AudioSender.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace sonavel {
namespace {

// How often an idle sender looks at the connection and the capture.
constexpr std::chrono::milliseconds kIdleCheck{50};

}  // namespace

std::string AudioSender::Run() {
    std::string why;
    while (!m_woken) {
        if (PeerClosed(&why) || !m_keepGoing(&why)) {
            break;
        }
        std::optional<AudioPacket> packet = m_queue.Pop(kIdleCheck);
        if (packet && !SendAll(*packet, &why)) {
            break;
        }
    }
    return m_woken ? std::string() : why;
}

void AudioSender::Wake() {
    m_woken = true;
    m_queue.Close();
}

bool AudioSender::PeerClosed(std::string* why) {
    pollfd p{m_socket, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) {
        return false;
    }
    if (p.revents & (POLLERR | POLLNVAL)) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length);
        *why = std::string("the audio connection failed: ") +
               (error ? std::strerror(error) : "not a connection");
        return true;
    }
    if (p.revents & (POLLIN | POLLRDHUP | POLLHUP)) {
        char ignored[512];
        const ssize_t n = ::recv(m_socket, ignored, sizeof ignored, MSG_DONTWAIT);
        if (n == 0 || (p.revents & (POLLRDHUP | POLLHUP))) {
            *why = "the receiver closed the audio connection";
            return true;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            *why = std::string("the audio connection failed: ") + std::strerror(errno);
            return true;
        }
    }
    return false;
}

bool AudioSender::SendAll(const AudioPacket& packet, std::string* why) {
    size_t sent = 0;
    while (sent < packet.size()) {
        const ssize_t n =
            platform::SendNoSignal(m_socket, packet.data() + sent, packet.size() - sent, 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            *why = std::string("the audio connection was lost: ") +
                   (n == 0 ? "nothing written" : std::strerror(errno));
            return false;
        }
    }
    return true;
}

}  // namespace sonavel
