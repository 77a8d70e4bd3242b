/*
 * A mutex-guarded deque with a running byte total. Push evicts from the front until the new packet
 * fits, Pop waits on the condition variable, and Close empties the queue and wakes every waiter.
 */
#include "vrxclientsdk/VRXClient/audio/sonavel/PacketQueue.h"

namespace sonavel {

void PacketQueue::Push(AudioPacket packet) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_closed) {
            return;
        }
        // The empty check always lets one packet in. With a capacity of 1000 and a 1500-byte
        // packet, the loop empties the queue and the packet is still queued.
        while (!m_packets.empty() && m_bytes + packet.size() > m_capacity) {
            m_bytes -= m_packets.front().size();
            m_packets.pop_front();
            ++m_dropped;
        }
        m_bytes += packet.size();
        m_packets.push_back(std::move(packet));
    }
    // Notifies after the lock is released, so the woken Pop can take the lock straight away.
    m_ready.notify_one();
}

std::optional<AudioPacket> PacketQueue::Pop(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_ready.wait_for(guard, timeout, [this] { return m_closed || !m_packets.empty(); });
    if (m_closed || m_packets.empty()) {
        return std::nullopt;
    }
    AudioPacket packet = std::move(m_packets.front());
    m_packets.pop_front();
    m_bytes -= packet.size();
    return packet;
}

void PacketQueue::Close() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_closed = true;
        m_packets.clear();
        m_bytes = 0;
    }
    m_ready.notify_all();
}

uint64_t PacketQueue::Dropped() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_dropped;
}

size_t PacketQueue::HeldBytes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bytes;
}

}  // namespace sonavel
