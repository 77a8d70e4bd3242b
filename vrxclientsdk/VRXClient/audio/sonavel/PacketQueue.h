// The packets captured but not yet sent, bounded in bytes: when the receiver
// reads slower than the PC plays, the oldest packets are dropped (their
// sequence numbers are then missing from the stream), so the capture never
// waits and the sound the receiver gets stays recent.
//
// THREADING: Push from the capture's thread, Pop from the sender's, Close
// from any.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "vrxclientsdk/VRXClient/audio/sonavel/AudioPacket.h"

namespace sonavel {

class PacketQueue {
public:
    // Holds at most `capacityBytes` (at least one packet is always held).
    explicit PacketQueue(size_t capacityBytes) : m_capacity(capacityBytes) {}

    // Queues `packet`, dropping the oldest packets while the queue would
    // exceed its capacity. Nothing is queued once closed.
    void Push(AudioPacket packet);
    // The oldest packet; waits up to `timeout` for one. Empty on time-out and
    // once closed.
    std::optional<AudioPacket> Pop(std::chrono::milliseconds timeout);
    // Ends every wait; later Pushes are ignored.
    void Close();

    uint64_t Dropped() const;
    size_t HeldBytes() const;

private:
    const size_t m_capacity;
    mutable std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<AudioPacket> m_packets;
    size_t m_bytes = 0;
    uint64_t m_dropped = 0;
    bool m_closed = false;
};

}  // namespace sonavel
