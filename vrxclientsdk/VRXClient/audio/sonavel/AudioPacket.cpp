#include "vrxclientsdk/VRXClient/audio/sonavel/AudioPacket.h"

#include <cstring>

#include "platform/byte_order.h"

namespace sonavel {

AudioPacket MakeAudioPacket(const AudioPacketHeader& header, const uint8_t* payload) {
    AudioPacket packet(kPacketHeaderBytes + header.payloadBytes);
    uint8_t* p = packet.data();
    platform::PutU32BE(p, kPacketMagic);
    platform::PutU32BE(p + 4, header.sequence);
    platform::PutU32BE(p + 8, header.videoOffsetMs);
    platform::PutU32BE(p + 12, kSampleRate);
    p[16] = kChannels;
    p[17] = kBitsPerSample;
    platform::PutU16BE(p + 18, 0);
    platform::PutU32BE(p + 20, header.payloadBytes);
    if (header.payloadBytes > 0) {
        std::memcpy(p + kPacketHeaderBytes, payload, header.payloadBytes);
    }
    return packet;
}

}  // namespace sonavel
