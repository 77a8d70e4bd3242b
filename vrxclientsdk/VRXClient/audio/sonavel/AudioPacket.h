// The audio stream's packets on the wire. Every integer is big-endian:
//
//   offset 0   u32  magic 0x534E5631 ("SNV1")
//   offset 4   u32  sequence number: 0 for the first packet after a start,
//                   +1 per packet captured (a packet dropped unsent leaves a gap)
//   offset 8   u32  milliseconds from the video start time to the capture of the
//                   packet's first sample; 0 without a video start time or when
//                   that time lies after the sample
//   offset 12  u32  sample rate (44100)
//   offset 16  u8   channels (2)
//   offset 17  u8   bits per sample (16)
//   offset 18  u16  0 (reserved)
//   offset 20  u32  payload bytes N (whole frames, at most kMaxPayloadBytes)
//   offset 24  N    PCM, signed 16-bit little-endian, channels interleaved
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonavel {

constexpr uint32_t kPacketMagic = 0x534E5631;
constexpr size_t kPacketHeaderBytes = 24;
constexpr uint32_t kMaxPayloadBytes = 65536;

// The only format the module streams.
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kBitsPerSample = 16;
constexpr uint32_t kFrameBytes = kChannels * kBitsPerSample / 8;
// A packet carries 10 ms of sound.
constexpr uint32_t kPacketFrames = kSampleRate / 100;
constexpr uint32_t kPacketPayloadBytes = kPacketFrames * kFrameBytes;
// The duration of one byte of sound.
constexpr double kMsPerByte = 1000.0 / (kSampleRate * kFrameBytes);

struct AudioPacketHeader {
    uint32_t sequence = 0;
    uint32_t videoOffsetMs = 0;
    uint32_t payloadBytes = 0;
};

// One packet, header and payload, as it goes on the wire.
using AudioPacket = std::vector<uint8_t>;

// Builds a packet of the stream's format around `payload`.
AudioPacket MakeAudioPacket(const AudioPacketHeader& header, const uint8_t* payload);

}  // namespace sonavel
