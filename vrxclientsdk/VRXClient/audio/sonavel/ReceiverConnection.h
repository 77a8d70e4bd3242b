// The TCP connection the sound goes over: made to the receiver's address, or
// handed over by the client, and set up for small packets sent at once.
#pragma once

#include <string>

#include "platform/socket.h"

namespace sonavel {

// Connects to `address` (dotted IPv4, no name lookup) on `port`, waiting up to
// `timeoutMs`; an invalid socket (the reason in *why) when it fails.
platform::UniqueSocket ConnectToReceiver(const std::string& address, int port, int timeoutMs,
                                         std::string* why);

// True when `socket` is a connected TCP socket; false (the reason in *why)
// otherwise.
bool IsConnectedStream(platform::SocketHandle socket, std::string* why);

// Blocking writes, no delay for small packets, and a send buffer of about
// `bufferBytes` so that what waits unsent stays in the module's own queue
// (where the oldest is dropped) rather than in the system's.
void PrepareForSound(platform::SocketHandle socket, int bufferBytes);

}  // namespace sonavel
