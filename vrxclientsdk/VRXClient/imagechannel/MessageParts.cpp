#include "vrxclientsdk/VRXClient/imagechannel/MessageParts.h"

#include <cstdint>

bool MessageParts::Add(const void* data, size_t size) {
    if (size == 0) {
        return true;
    }
    if (m_count == kMaxParts) {
        return false;
    }
    m_parts[m_count++] = iovec{const_cast<void*>(data), size};  // only read
    m_size += size;
    return true;
}

ssize_t MessageParts::SendFrom(platform::SocketHandle s, size_t sent, int flags) const {
    // Skips the pieces sent whole, then the sent front of the next one.
    iovec rest[kMaxParts];
    size_t count = 0;
    size_t skip = sent;
    for (size_t i = 0; i < m_count; ++i) {
        const iovec& part = m_parts[i];
        if (skip >= part.iov_len) {
            skip -= part.iov_len;
            continue;
        }
        rest[count++] = iovec{static_cast<uint8_t*>(part.iov_base) + skip, part.iov_len - skip};
        skip = 0;
    }
    if (count == 0) {
        return 0;
    }
    return platform::SendPartsNoSignal(s, rest, count, flags);
}
