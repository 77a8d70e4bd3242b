#include "vrxclientsdk/VRXClient/imagechannel/IBAckFraming.h"

#include "platform/byte_order.h"
#include "vrxclientsdk/VRXClient/imagechannel/ImageBlockWire.h"

namespace ibwire {

void SetUpAckFrames(FrameReader& frames) {
    frames.SetPrefix(ByteString(reinterpret_cast<const char*>(kPrefix), sizeof kPrefix));
    frames.SetPayloadReader(kAckCode, [](ByteSource& source, ByteString& payload) {
        return source.ReadPayload(payload, kAckPayloadBytes);
    });
}

uint32_t AckSerial(const ByteString& payload) {
    return platform::GetU32BE(payload.data());
}

}  // namespace ibwire
