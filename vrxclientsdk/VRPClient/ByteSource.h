// Where a frame reader takes its bytes from: the connection's socket
// (ProtocolBase), or bytes held in memory (BufferSource: tests and fuzzing,
// with neither socket nor thread).
//
// The results follow the socket routines: a count, 0 when the stream ended
// before all the bytes came, -1 when it broke (errno set). A source is used
// by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Bytes on the wire. std::string holds any byte value.
using ByteString = std::string;

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Takes exactly `length` bytes into `buffer`: length, or 0/-1 (a
    // shorter read is a broken stream, never a partial success). A length
    // of 0 reads nothing and answers 1.
    virtual int ReadExact(void* buffer, size_t length) = 0;
    // Copies the next `length` bytes into `buffer` and leaves them to be
    // read: length; fewer when no more have arrived yet; 0 or -1 as above.
    virtual int Peek(void* buffer, size_t length) = 0;

    // Reads exactly `length` bytes into `payload` (resized to them): length
    // (1 for 0 bytes), or 0/-1 with `payload` emptied.
    int ReadPayload(ByteString& payload, size_t length);
};

// A source over bytes in memory, which it does not own. Its end is the end
// of the stream: a read or peek past it answers 0.
class BufferSource final : public ByteSource {
public:
    explicit BufferSource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    int ReadExact(void* buffer, size_t length) override;
    int Peek(void* buffer, size_t length) override;

    // Bytes not yet read.
    size_t Remaining() const { return m_bytes.size() - m_at; }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};
