// Writes the queued packets to the receiver's connection, whole, in order,
// until told to stop or until the connection is lost (the receiver closed
// it, reset it or the write failed). The receiver sends nothing on this
// connection: whatever it sends is read and ignored, and its end of stream
// ends the sending at once, even while nothing is played.
//
// THREADING: Run on the sending thread; Wake from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "platform/socket.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/PacketQueue.h"

namespace sonavel {

class AudioSender {
public:
    // `keepGoing` is asked between packets (false: the stream ends, e.g.
    // because the capture failed; `why` says why).
    using KeepGoing = std::function<bool(std::string* why)>;

    AudioSender(platform::SocketHandle socket, PacketQueue& queue, KeepGoing keepGoing)
        : m_socket(socket), m_queue(queue), m_keepGoing(std::move(keepGoing)) {}

    // Sends until Wake or a loss. Returns empty after Wake, else the reason
    // the stream ended.
    std::string Run();
    // Ends Run soon. A write blocked on a slow receiver ends when the owner
    // shuts the socket down as well.
    void Wake();

private:
    bool PeerClosed(std::string* why);
    bool SendAll(const AudioPacket& packet, std::string* why);

    const platform::SocketHandle m_socket;
    PacketQueue& m_queue;
    KeepGoing m_keepGoing;
    std::atomic<bool> m_woken{false};
};

}  // namespace sonavel
