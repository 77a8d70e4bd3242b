// CommandFrameReader: the frames of the command connection as the network
// thread reads them, from any ByteSource and without a connection, threads
// or locks: the prefix search, the keep-alive word, the code byte and the
// payload of each answer and event (CommandFraming.h).
//
// As on the connection, a code is the answer only while a request waits for
// it; any other code is an event when it is a device event code, and
// otherwise it is dropped without its payload, whose bytes are then skipped
// on the way to the next prefix. What the frames mean is CommandReader's
// business (the parser), what is done with them CmdClient's (the handler).
// THREADING: one thread per object.
#pragma once

#include <cstdint>

#include "vrxclientsdk/VRPClient/ByteSource.h"
#include "vrxclientsdk/VRPClient/FrameReader.h"

class CommandFrameReader {
public:
    struct Frame {
        enum class Kind {
            kAlive,    // a keep-alive word (`roll`: the receiver's "ROLL")
            kAnswer,   // the awaited answer
            kEvent,    // a device event
            kDropped,  // a code nobody waits for: no payload read
        };
        Kind kind = Kind::kDropped;
        uint8_t code = 0;
        bool roll = false;
        ByteString payload;
    };

    CommandFrameReader();

    // The answer code the next request waits for (0: none). It is awaited
    // until a frame of that code has been read, as on the connection.
    void ExpectAnswer(uint8_t code) { m_expected = code; }
    uint8_t ExpectedAnswer() const { return m_expected; }

    // Reads the next frame into *frame: 1; 0 when no whole frame is left
    // (the stream ended, also inside a frame, or only part of a prefix has
    // come); -1 when the stream broke (a length over its limit).
    int Next(ByteSource& source, Frame* frame);

    // Bytes skipped so far on the way to a prefix.
    uint64_t Skipped() const { return m_skipped; }

private:
    FrameReader m_frames;
    uint8_t m_expected = 0;
    uint64_t m_skipped = 0;
};
