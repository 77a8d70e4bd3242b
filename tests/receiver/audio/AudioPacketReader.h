// The receiver's strict reader of the sender's audio stream (AudioWire.h),
// written from the wire format, independently of the sender's code.
//
// Feed bytes with Append(); Next() returns a whole packet or "need more"
// and keeps no partial state besides the unread bytes. Every field is
// checked before the payload is taken: a bad magic, an unknown format, a
// payload too large or not of whole frames, a format that changes within
// the stream, a sequence number that does not grow (gaps are the sender's
// drops and allowed). The first violation is final: the reader stays in error with
// a reason. A stream that ends while Pending() is above 0 was cut inside a
// packet. One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/receiver/audio/AudioWire.h"

namespace receiver_sim {

class AudioPacketReader {
public:
    enum class Item { kNeedMore, kPacket, kError };

    void Append(const uint8_t* data, size_t size);
    Item Next();

    // The last packet; valid until the next call of Next or Append.
    const audio_wire::PacketHeader& Header() const { return m_header; }
    const uint8_t* Payload() const { return m_payload; }

    const std::string& Error() const { return m_error; }
    // Bytes received that do not make a whole packet yet.
    size_t Pending() const { return m_buffer.size() - m_read; }

private:
    Item Fail(std::string reason);

    std::vector<uint8_t> m_buffer;
    size_t m_read = 0;  // bytes of m_buffer already taken
    audio_wire::PacketHeader m_header;
    const uint8_t* m_payload = nullptr;
    bool m_haveFormat = false;  // the stream's rate and channels are those of its first packet
    uint32_t m_rate = 0;
    uint8_t m_channels = 0;
    std::string m_error;
};

}  // namespace receiver_sim
