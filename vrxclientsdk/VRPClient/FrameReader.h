// FrameReader: the reading rules of a prefixed frame stream, apart from any
// connection. A frame is the command prefix, one code byte and a payload
// whose layout the code fixes; a frame behind the custom prefix (the
// keep-alive) is read by its owner.
//
// It finds the next prefix, skipping bytes that do not start one, and reads
// a frame's payload with the reader installed for its code. It keeps no
// state between calls besides its set-up, so that a broken stream leaves
// nothing behind. ProtocolBase reads its socket with it on the network
// thread; tests and fuzzing read bytes in memory (BufferSource).
// THREADING: set up before reading; one reader thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "vrxclientsdk/VRPClient/ByteSource.h"

class FrameReader {
public:
    // Reads the payload of one frame of its code from `source` into
    // `payload` and returns the byte count; 0 or -1 fails the stream.
    using PayloadReader = std::function<int(ByteSource& source, ByteString& payload)>;

    void SetPrefix(const ByteString& prefix) { m_prefix = prefix; }
    void SetCustomPrefix(const ByteString& prefix) { m_custom = prefix; }
    const ByteString& Prefix() const { return m_prefix; }
    void SetPayloadReader(uint8_t code, PayloadReader reader);
    bool HasPayloadReader(uint8_t code) const { return static_cast<bool>(m_readers[code]); }

    // One step of the search for the next frame.
    struct Head {
        enum class Kind {
            kCommand,  // the command prefix was read: the code byte follows
            kCustom,   // the custom prefix was read: its owner reads the rest
            kSkipped,  // `skipped` was not the start of a prefix and is gone
            kWait,     // part of a prefix is there (`result` bytes); more may come
            kFailed,   // the stream ended (`result` 0) or broke (-1)
        };
        Kind kind = Kind::kFailed;
        int result = 0;
        uint8_t skipped = 0;
    };
    // Looks at the next bytes of `source` once. Without a prefix every
    // frame starts at once (kCommand).
    Head ReadHead(ByteSource& source) const;

    // Reads a frame's code byte: 1, or 0/-1.
    static int ReadCode(ByteSource& source, uint8_t* code);

    // Reads the payload of `code` with its reader; a code without one has
    // no payload (emptied, 1). The reader's count, or 0/-1.
    int ReadPayload(ByteSource& source, uint8_t code, ByteString& payload) const;

private:
    ByteString m_prefix;
    ByteString m_custom;
    std::array<PayloadReader, 256> m_readers;
};
