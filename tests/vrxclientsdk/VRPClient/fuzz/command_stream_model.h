// The fuzz target's own reading of a stream that a receiver sends on the
// command connection: where each frame begins and ends, which frames are the
// answer to a waiting request, which are device events and which are dropped,
// and what each event's handler must be given. It is written from the
// protocol's layouts, not from the channel's readers, so that the channel is
// checked against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cmdmodel {

using ByteString = std::string;

struct Frame {
    enum class Kind {
        kAlive,    // "vrpalive" and a 4-byte word
        kAnswer,   // the code a request waits for, with its payload
        kEvent,    // a device event with its payload
        kDropped,  // a code nobody waits for: its payload is skipped
    };
    Kind kind = Kind::kDropped;
    uint8_t code = 0;
    size_t end = 0;      // offset just behind the frame
    ByteString payload;  // the bytes behind the code, as on the wire
};

struct Stream {
    std::vector<Frame> frames;  // every whole frame, in order
    size_t tail = 0;            // where the bytes behind the last whole frame begin
    bool broken = false;        // the frame at `tail` has a length over its limit
};

// Reads `bytes` as the channel must while a request waits for `answer` (0:
// none) from the start and again after each of its answers.
Stream Read(std::span<const uint8_t> bytes, uint8_t answer);

// True for a code the model reads as a device event.
bool IsEvent(uint8_t code);

// What the handler of event `code` must hand its callback, written as the
// target's client writes what its callback got.
std::string Delivered(uint8_t code, const ByteString& payload);

// The code of the acknowledgement the channel sends for the event (0: none).
uint8_t AckOf(uint8_t code, const ByteString& payload);

}  // namespace cmdmodel
