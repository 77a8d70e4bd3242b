#include "tests/vrxclientsdk/VRPClient/fuzz/command_stream_model.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace cmdmodel {
namespace {

constexpr char kCommand[8] = {'v', 'r', 'p', 'c', 'm', 'd', 0, 0};
constexpr char kAlive[8] = {'v', 'r', 'p', 'a', 'l', 'i', 'v', 'e'};
constexpr size_t kPrefix = 8;
constexpr size_t kAliveWord = 4;
// A forwarded message or its reply above this is a broken stream.
constexpr uint32_t kForwardLimit = 1024 * 1024;

uint32_t U32BE(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t U16BE(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The payload's length behind a code, read from the bytes at `p` (`left` of
// them): the length; nullopt when the bytes end before the length is known;
// SIZE_MAX when the length is over its limit.
struct Layout {
    size_t fixed = 0;  // the whole payload, or the header of a sized one
    enum class Sized { kNo, kCapabilities, kForwardReply, kForward, kText } sized = Sized::kNo;
};

std::optional<Layout> AnswerLayout(uint8_t code) {
    switch (code) {
        case 0x81:
            return Layout{42, Layout::Sized::kCapabilities};
        case 0x83:
        case 0x9f:
            return Layout{2};
        case 0x85:
        case 0x87:
        case 0x89:
        case 0x8b:
        case 0x8d:
        case 0x8f:
        case 0x93:
        case 0x95:
        case 0x97:
        case 0x9d:
        case 0xa1:
        case 0xa3:
        case 0xa5:
        case 0xa9:
        case 0xab:
        case 0xaf:
        case 0xb1:
        case 0xb7:
        case 0xbf:
            return Layout{1};
        case 0x91:
            return Layout{128};
        case 0x99:
            return Layout{32};
        case 0xad:
        case 0xb3:
        case 0xbd:
            return Layout{4};
        case 0xb9:
            return Layout{20};
        case 0xbb:
            return Layout{21};
        case 0xc1:
            return Layout{16, Layout::Sized::kForwardReply};
        default:
            return std::nullopt;
    }
}

std::optional<Layout> EventLayout(uint8_t code) {
    switch (code) {
        case 0x70:
            return Layout{15};
        case 0x84:
            return Layout{80};
        case 0x86:
        case 0x88:
        case 0x94:
        case 0x9a:
        case 0xc3:
            return Layout{1};
        case 0x96:
            return Layout{64};
        case 0xa2:
            return Layout{263};
        case 0xc0:
            return Layout{32, Layout::Sized::kForward};
        case 0xf0:
        case 0xf2:
        case 0xf3:
            return Layout{7};
        case 0xf1:
            return Layout{19};
        case 0xf5:
            return Layout{16, Layout::Sized::kText};
        default:
            return std::nullopt;
    }
}

constexpr size_t kOverLimit = SIZE_MAX;

std::optional<size_t> Length(const Layout& layout, const uint8_t* p, size_t left) {
    if (left < layout.fixed) {
        return std::nullopt;
    }
    switch (layout.sized) {
        case Layout::Sized::kNo:
            return layout.fixed;
        case Layout::Sized::kCapabilities: {
            // head (count n at 41), n codings, a byte and the count m, m
            // entries of 20 bytes, a 256-byte trailer
            const size_t n = p[41];
            if (left < 42 + n + 2) {
                return std::nullopt;
            }
            const size_t m = p[42 + n + 1];
            return 42 + n + 2 + m * 20 + 256;
        }
        case Layout::Sized::kForwardReply: {
            const uint32_t size = U32BE(p);
            return size > kForwardLimit ? kOverLimit : 16 + size;
        }
        case Layout::Sized::kForward: {
            const uint32_t size = U32BE(p + 4);
            return size > kForwardLimit ? kOverLimit : 32 + size;
        }
        case Layout::Sized::kText:
            return 16 + size_t{U16BE(p + 2)};
    }
    return std::nullopt;
}

std::string Text(const ByteString& p, size_t at, size_t size) {
    const ByteString field = p.substr(at, size);
    return field.substr(0, field.find('\0'));
}

std::string Sized(const std::string& s) {
    return std::to_string(s.size()) + ":" + s;
}

}  // namespace

bool IsEvent(uint8_t code) {
    return EventLayout(code).has_value();
}

Stream Read(std::span<const uint8_t> bytes, uint8_t answer) {
    Stream out;
    size_t at = 0;
    const auto left = [&] { return bytes.size() - at; };
    for (;;) {
        out.tail = at;
        // The next prefix; anything else is skipped a byte at a time.
        bool alive = false;
        for (;;) {
            if (left() < kPrefix) {
                return out;
            }
            if (std::memcmp(bytes.data() + at, kCommand, kPrefix) == 0) {
                break;
            }
            if (std::memcmp(bytes.data() + at, kAlive, kPrefix) == 0) {
                alive = true;
                break;
            }
            ++at;
        }
        at += kPrefix;
        Frame frame;
        if (alive) {
            if (left() < kAliveWord) {
                return out;
            }
            at += kAliveWord;
            frame.kind = Frame::Kind::kAlive;
        } else {
            if (left() < 1) {
                return out;
            }
            frame.code = bytes[at++];
            std::optional<Layout> layout;
            if (frame.code != 0 && frame.code == answer) {
                frame.kind = Frame::Kind::kAnswer;
                layout = AnswerLayout(frame.code);
            } else if ((layout = EventLayout(frame.code))) {
                frame.kind = Frame::Kind::kEvent;
            } else {
                frame.kind = Frame::Kind::kDropped;
            }
            if (layout) {
                const std::optional<size_t> length = Length(*layout, bytes.data() + at, left());
                if (length == kOverLimit) {
                    out.broken = true;
                    return out;
                }
                if (!length || left() < *length) {
                    return out;
                }
                frame.payload.assign(reinterpret_cast<const char*>(bytes.data() + at), *length);
                at += *length;
            }
        }
        frame.end = at;
        out.frames.push_back(std::move(frame));
    }
}

std::string Delivered(uint8_t code, const ByteString& p) {
    const auto* b = reinterpret_cast<const uint8_t*>(p.data());
    switch (code) {
        case 0x70:
            return "refresh:" + p;
        case 0x84:
            return "login:" + Text(p, 52, 28);
        case 0x86:
            return "start:" + p;
        case 0x88:
            return "stop:" + p;
        case 0x94:
            return "pause:" + p;
        case 0x96:
            return "change:" + p;
        case 0x9a:
            return "notice:" + p;
        case 0xa2: {
            // reason, the URL's length (little-endian) cut to its 256-byte
            // field, the URL, and 4 status bytes at 259
            const size_t length = std::min<size_t>(b[1] | (b[2] << 8), 256);
            return "stopvideo:" + std::to_string(b[0]) + ":" + Sized(p.substr(3, length)) +
                   p.substr(259, 4);
        }
        case 0xc0:
            return "forward:" + std::to_string(U32BE(b)) + ":" + Sized(p.substr(32));
        case 0xc3:
            return "sidebar:" + p;
        case 0xf0:
            return "relay:" + p;
        case 0xf1:
            return "keyboard:" + p;
        case 0xf2:
            return "mouse:" + p;
        case 0xf3:
            return "touch:" + std::to_string(b[0]) + ":" + std::to_string(U16BE(b + 1)) + ":" +
                   std::to_string(U16BE(b + 3)) + ":" + std::to_string(b[5]);
        case 0xf5: {
            // The header's two u16 fields are handed on in host order.
            ByteString handed = p;
            const uint16_t count = U16BE(b), length = U16BE(b + 2);
            std::memcpy(handed.data(), &count, 2);
            std::memcpy(handed.data() + 2, &length, 2);
            return "string:" + handed;
        }
        default:
            return {};
    }
}

uint8_t AckOf(uint8_t code, const ByteString& p) {
    switch (code) {
        case 0x70:
        case 0x84:
        case 0x86:
        case 0x88:
        case 0x94:
        case 0x96:
        case 0x9a:
        case 0xa2:
            return static_cast<uint8_t>(code + 1);
        case 0xc0:
            // a reply unless the header's "no reply" byte is set
            return p[8] == 0 ? 0xc1 : 0;
        default:
            return 0;
    }
}

}  // namespace cmdmodel
