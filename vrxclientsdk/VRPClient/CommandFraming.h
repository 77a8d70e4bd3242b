// How the receiver's answers and events lie on the command connection: the
// payload reader of each code, which reads exactly that code's payload from
// a ByteSource, and the keep-alive word behind the "vrpalive" prefix.
//
// Every length that arrives from the receiver is checked against the limits
// of CmdCodes.h before a byte is allocated for it; a length over its limit
// fails the stream. Some payloads are handed on changed, as the event
// handlers and requests expect them: the video duration keeps its first 4
// of 20 bytes, a forwarded message's reply loses its 16-byte header, and the
// two u16 fields of a text-input header are turned to host order.
//
// No socket, no thread, no state of its own: CmdClient installs these
// readers on its connection; tests install them on a FrameReader of their own.
#pragma once

#include <cstdint>
#include <functional>

#include "vrxclientsdk/VRPClient/ByteSource.h"
#include "vrxclientsdk/VRPClient/FrameReader.h"

class Logger;

namespace cmd {

struct FramingHooks {
    // The logger of the readers' lines, asked at each read (null: no log).
    std::function<Logger*()> log;
    // Runs with the 42 bytes of a capability block's head once they are
    // read, before the rest of the block.
    std::function<void(const uint8_t* head)> capabilityHead;
};

// Installs into `frames` the payload reader of every answer and event code
// of the command channel.
void InstallPayloadReaders(FrameReader& frames, const FramingHooks& hooks);

// True for the code of a device event (CmdCodes.h, kEventCodes).
bool IsEventCode(uint8_t code);

// Reads the 4-byte word behind the keep-alive prefix: 4, or 0/-1. *roll
// tells whether it is the receiver's "ROLL".
int ReadAliveWord(ByteSource& source, bool* roll);

}  // namespace cmd
