/*
 * Socket helpers for the receiver link: a connect with a time limit, a check that a handed-over
 * descriptor is a connected stream, and the options set before sound is written.
 */
#include "vrxclientsdk/VRXClient/audio/sonavel/ReceiverConnection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace sonavel {

platform::UniqueSocket ConnectToReceiver(const std::string& address, int port, int timeoutMs,
                                         std::string* why) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    // Parsed before any socket is made, so a bad address returns before any socket is opened; no
    // name lookup is tried.
    if (!platform::ParseIPv4(address, &to.sin_addr)) {
        *why = "not an IPv4 address: " + address;
        return {};
    }
    platform::UniqueSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.Valid()) {
        *why = std::string("no socket: ") + std::strerror(errno);
        return {};
    }
    // Non-blocking, so connect returns at once with EINPROGRESS and CheckConnect can limit the
    // wait to timeoutMs.
    platform::SetNonBlocking(s.Get(), true);
    if (::connect(s.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
        errno != EINPROGRESS) {
        *why = std::string("connect failed: ") + std::strerror(errno);
        return {};
    }
    int error = 0;
    // kPending means the time ran out. kFailed leaves the socket's error in error, which the
    // message after the switch reports.
    switch (platform::CheckConnect(s.Get(), timeoutMs, &error)) {
        case platform::ConnectState::kConnected:
            return s;
        case platform::ConnectState::kPending:
            *why = "connect timed out";
            return {};
        case platform::ConnectState::kFailed:
            break;
    }
    *why = std::string("connect failed: ") + std::strerror(error);
    return {};
}

bool IsConnectedStream(platform::SocketHandle socket, std::string* why) {
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
        *why = std::string("not a socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    // getpeername fails on a socket that is not connected, so a listening or never-connected
    // stream socket is turned down here.
    if (type != SOCK_STREAM ||
        ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
        *why = "not a connected stream socket";
        return false;
    }
    return true;
}

void PrepareForSound(platform::SocketHandle socket, int bufferBytes) {
    // Put back to blocking because ConnectToReceiver leaves its socket non-blocking, and the
    // sender writes whole packets. The results of setsockopt are ignored, so a socket that refuses
    // an option is still used.
    platform::SetNonBlocking(socket, false);
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
}

}  // namespace sonavel
