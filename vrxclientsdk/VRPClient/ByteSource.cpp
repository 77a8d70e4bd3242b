#include "vrxclientsdk/VRPClient/ByteSource.h"

#include <cerrno>
#include <cstring>

int ByteSource::ReadPayload(ByteString& payload, size_t length) {
    payload.resize(length);
    if (length == 0) {
        return 1;
    }
    const int n = ReadExact(payload.data(), length);
    if (n <= 0) {
        payload.clear();
    }
    return n;
}

int BufferSource::ReadExact(void* buffer, size_t length) {
    if (length == 0) {
        return 1;
    }
    if (Remaining() < length) {
        m_at = m_bytes.size();  // the stream ended inside the read
        errno = 0;
        return 0;
    }
    std::memcpy(buffer, m_bytes.data() + m_at, length);
    m_at += length;
    return static_cast<int>(length);
}

int BufferSource::Peek(void* buffer, size_t length) {
    if (Remaining() < length) {
        errno = 0;
        return 0;
    }
    if (length > 0) {
        std::memcpy(buffer, m_bytes.data() + m_at, length);
    }
    return static_cast<int>(length);
}
