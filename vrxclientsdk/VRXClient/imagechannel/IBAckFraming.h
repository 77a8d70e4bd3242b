// The frames the receiver sends on the image connection: the prefix
// "vrpib", 0, 0, the code 0x10 and a big-endian u32, the serial of the last
// image-block message it took (0 in the handshake). Nothing else is read;
// bytes of any other code are skipped on the way to the next prefix.
//
// No socket, no thread: IBClient sets its connection up with it, tests and
// fuzzing a FrameReader over bytes in memory.
#pragma once

#include <cstdint>

#include "vrxclientsdk/VRPClient/ByteSource.h"
#include "vrxclientsdk/VRPClient/FrameReader.h"

namespace ibwire {

// Sets up `frames` for the image connection: its prefix and the payload
// reader of the acknowledgement.
void SetUpAckFrames(FrameReader& frames);

// The serial of an acknowledgement's payload (its 4 bytes).
uint32_t AckSerial(const ByteString& payload);

}  // namespace ibwire
