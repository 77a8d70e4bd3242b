// Reads the audio module's packets from a connection, as a receiver would:
// header fields big-endian, the payload little-endian PCM. Written from the
// format's description, apart from the module's own code.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace sonaveltest {

struct ReadPacket {
    uint32_t magic = 0;
    uint32_t sequence = 0;
    uint32_t videoOffsetMs = 0;
    uint32_t rate = 0;
    int channels = 0;
    int bits = 0;
    uint16_t reserved = 0;
    std::vector<int16_t> samples;
};

// Reads exactly `count` bytes within `ms`; false on time-out or end of stream.
inline bool ReadExactly(int fd, uint8_t* out, size_t count, int ms) {
    size_t got = 0;
    while (got < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) {
            return false;
        }
        const ssize_t n = ::recv(fd, out + got, count - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// The next packet; nullopt on time-out, end of stream or a payload length
// beyond 65536 bytes.
inline std::optional<ReadPacket> ReadOnePacket(int fd, int ms = 5000) {
    uint8_t head[24];
    if (!ReadExactly(fd, head, sizeof head, ms)) {
        return std::nullopt;
    }
    ReadPacket packet;
    packet.magic = platform::GetU32BE(head);
    packet.sequence = platform::GetU32BE(head + 4);
    packet.videoOffsetMs = platform::GetU32BE(head + 8);
    packet.rate = platform::GetU32BE(head + 12);
    packet.channels = head[16];
    packet.bits = head[17];
    packet.reserved = platform::GetU16BE(head + 18);
    const uint32_t bytes = platform::GetU32BE(head + 20);
    if (bytes > 65536 || bytes % 2 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> payload(bytes);
    if (!ReadExactly(fd, payload.data(), bytes, ms)) {
        return std::nullopt;
    }
    packet.samples.resize(bytes / 2);
    for (size_t i = 0; i < packet.samples.size(); ++i) {
        packet.samples[i] = static_cast<int16_t>(platform::GetU16LE(payload.data() + 2 * i));
    }
    return packet;
}

// True when the peer's end of stream arrives within `ms` (whatever packets
// come before it are read and dropped).
inline bool EndsWithin(int fd, int ms) {
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) {
            return false;
        }
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            return true;
        }
    }
}

}  // namespace sonaveltest
