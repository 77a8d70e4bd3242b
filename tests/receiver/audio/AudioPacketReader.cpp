#include "tests/receiver/audio/AudioPacketReader.h"

#include <cstdio>

#include "platform/byte_order.h"

namespace receiver_sim {

void AudioPacketReader::Append(const uint8_t* data, size_t size) {
    // Taken bytes go before new ones come: the buffer holds at most one
    // packet and a read's worth.
    if (m_read > 0) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<ptrdiff_t>(m_read));
        m_read = 0;
    }
    m_payload = nullptr;
    m_buffer.insert(m_buffer.end(), data, data + size);
}

AudioPacketReader::Item AudioPacketReader::Fail(std::string reason) {
    m_error = std::move(reason);
    return Item::kError;
}

AudioPacketReader::Item AudioPacketReader::Next() {
    if (!m_error.empty()) {
        return Item::kError;
    }
    if (Pending() < audio_wire::kHeaderBytes) {
        return Item::kNeedMore;
    }
    const uint8_t* h = m_buffer.data() + m_read;
    if (const uint32_t magic = platform::GetU32BE(h); magic != audio_wire::kMagic) {
        char text[32];
        std::snprintf(text, sizeof text, "bad magic 0x%08X", magic);
        return Fail(text);
    }
    audio_wire::PacketHeader header;
    header.sequence = platform::GetU32BE(h + 4);
    header.videoMs = platform::GetU32BE(h + 8);
    header.rate = platform::GetU32BE(h + 12);
    header.channels = h[16];
    header.bits = h[17];
    const uint16_t reserved = platform::GetU16BE(h + 18);
    header.payloadBytes = platform::GetU32BE(h + 20);
    if (header.rate < audio_wire::kMinRate || header.rate > audio_wire::kMaxRate) {
        return Fail("sample rate " + std::to_string(header.rate) + " out of range");
    }
    if (header.channels == 0 || header.channels > audio_wire::kMaxChannels) {
        return Fail(std::to_string(header.channels) + " channels");
    }
    if (header.bits != audio_wire::kBits) {
        return Fail(std::to_string(header.bits) + " bits per sample");
    }
    if (reserved != 0) {
        return Fail("reserved field " + std::to_string(reserved));
    }
    if (header.payloadBytes > audio_wire::kMaxPayloadBytes) {
        return Fail("payload of " + std::to_string(header.payloadBytes) + " bytes");
    }
    const uint32_t frameBytes = header.channels * (audio_wire::kBits / 8u);
    if (header.payloadBytes % frameBytes != 0) {
        return Fail("payload of " + std::to_string(header.payloadBytes) +
                    " bytes is no whole number of " + std::to_string(frameBytes) + "-byte frames");
    }
    if (m_haveFormat && header.sequence <= m_header.sequence) {
        return Fail("sequence number " + std::to_string(header.sequence) + " after " +
                    std::to_string(m_header.sequence));
    }
    if (m_haveFormat && (header.rate != m_rate || header.channels != m_channels)) {
        return Fail("format changed to " + std::to_string(header.rate) + " Hz, " +
                    std::to_string(header.channels) + " channels");
    }
    if (Pending() < audio_wire::kHeaderBytes + header.payloadBytes) {
        return Item::kNeedMore;
    }
    m_haveFormat = true;
    m_rate = header.rate;
    m_channels = header.channels;
    m_header = header;
    m_payload = h + audio_wire::kHeaderBytes;
    m_read += audio_wire::kHeaderBytes + header.payloadBytes;
    return Item::kPacket;
}

}  // namespace receiver_sim
