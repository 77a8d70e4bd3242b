// The receiver's end of the fuzz target's socket pair: writes the stream to
// the client and reads what the client sends back (its requests and its
// acknowledgements of events), frame by frame.
// THREADING: one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

class ReceiverEnd {
public:
    // Takes `fd`, one end of a connected stream socket pair.
    explicit ReceiverEnd(int fd) : m_fd(fd) {}

    // Writes all of `bytes` (the client may have closed: then what is left
    // is dropped).
    void Write(std::span<const uint8_t> bytes);
    // The stream ends: the client reads an end of file behind what was
    // written.
    void EndOfStream();

    // Reads what the client sends until `done()` holds: false when the
    // client closed its end first or `limitMs` passed.
    bool WaitUntil(const std::function<bool()>& done, int limitMs);
    // Reads until the client closed its end: false when `limitMs` passed.
    bool WaitClosed(int limitMs);

    // The code of every whole frame the client sent so far, in order.
    std::vector<uint8_t> Codes() const;

private:
    // Reads what has come: false once the client closed its end.
    bool ReadSome(int waitMs);

    platform::UniqueFd m_fd;
    std::string m_got;
    bool m_closed = false;
};
