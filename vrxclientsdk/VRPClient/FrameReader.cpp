#include "vrxclientsdk/VRPClient/FrameReader.h"

void FrameReader::SetPayloadReader(uint8_t code, PayloadReader reader) {
    m_readers[code] = std::move(reader);
}

FrameReader::Head FrameReader::ReadHead(ByteSource& source) const {
    const size_t n = m_prefix.size();
    if (n == 0) {
        return Head{Head::Kind::kCommand, 1, 0};
    }
    ByteString head(n, '\0');
    const int rc = source.Peek(head.data(), n);
    if (rc <= 0) {
        return Head{Head::Kind::kFailed, rc, 0};
    }
    if (static_cast<size_t>(rc) < n) {
        return Head{Head::Kind::kWait, rc, 0};  // the bytes stay for the next look
    }
    Head::Kind kind = Head::Kind::kCommand;
    size_t take = n;
    if (head == m_prefix) {
        kind = Head::Kind::kCommand;
    } else if (!m_custom.empty() && head == m_custom) {
        kind = Head::Kind::kCustom;
    } else {
        kind = Head::Kind::kSkipped;
        take = 1;
    }
    const int got = source.ReadExact(head.data(), take);
    if (got < static_cast<int>(take)) {
        return Head{Head::Kind::kFailed, got, 0};
    }
    return Head{kind, got, static_cast<uint8_t>(head[0])};
}

int FrameReader::ReadCode(ByteSource& source, uint8_t* code) {
    return source.ReadExact(code, 1);
}

int FrameReader::ReadPayload(ByteSource& source, uint8_t code, ByteString& payload) const {
    if (!m_readers[code]) {
        payload.clear();
        return 1;
    }
    return m_readers[code](source, payload);
}
