// One message that lies in a few pieces of memory (a header, coded bytes
// kept elsewhere, a trailer), sent in order as one stream of bytes without
// copying the pieces together. A send may resume after any number of bytes
// already sent, also in the middle of a piece.
#pragma once

#include <sys/uio.h>

#include <cstddef>

#include "platform/socket.h"

class MessageParts {
public:
    static constexpr size_t kMaxParts = 4;

    // Appends a piece; empty pieces are left out. False when kMaxParts are taken.
    bool Add(const void* data, size_t size);
    // Bytes of all pieces.
    size_t Size() const { return m_size; }

    // One send of the bytes after the first `sent` of the message (with
    // MSG_NOSIGNAL added to `flags`). Result as sendmsg(2); 0 when none are left.
    ssize_t SendFrom(platform::SocketHandle s, size_t sent, int flags) const;

private:
    iovec m_parts[kMaxParts] = {};
    size_t m_count = 0;
    size_t m_size = 0;
};
