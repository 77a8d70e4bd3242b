// The sender's audio stream as the receiver reads it: a TCP stream of
// packets, each a 24-byte header and its PCM. All header integers are
// big-endian; the PCM is signed 16-bit little-endian, channels interleaved.
//
//   offset 0  u32  magic "SNV1" (0x534E5631)
//   offset 4  u32  sequence number: 0 for the first packet of a stream, +1
//                  per packet captured (a packet the sender dropped leaves a gap)
//   offset 8  u32  milliseconds from the video's start to the packet's first
//                  sample (0 when the sender knows no video start)
//   offset 12 u32  sample rate
//   offset 16 u8   channels
//   offset 17 u8   bits per sample
//   offset 18 u16  reserved, 0
//   offset 20 u32  payload bytes N (whole frames, at most 65536)
//   offset 24 N    PCM
#pragma once

#include <cstddef>
#include <cstdint>

namespace receiver_sim::audio_wire {

constexpr uint32_t kMagic = 0x534E5631;  // "SNV1"
constexpr size_t kHeaderBytes = 24;
constexpr uint32_t kMaxPayloadBytes = 65536;
constexpr uint16_t kPort = 1688;  // where a receiver takes the sound of a sender that connects
// The bit of the first capability byte by which a receiver says it plays
// sound: a sender then sends it with a full-screen projection.
constexpr uint8_t kCapabilityBit = 0x20;

// The limits this receiver plays within; anything else ends the connection.
constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 192000;
constexpr uint8_t kMaxChannels = 8;
constexpr uint8_t kBits = 16;

struct PacketHeader {
    uint32_t sequence = 0;
    uint32_t videoMs = 0;
    uint32_t rate = 0;
    uint8_t channels = 0;
    uint8_t bits = 0;
    uint32_t payloadBytes = 0;
};

}  // namespace receiver_sim::audio_wire
