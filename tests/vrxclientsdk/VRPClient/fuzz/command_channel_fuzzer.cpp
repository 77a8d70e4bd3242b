// Fuzz target: what a receiver sends on the command and image connections,
// through the frame reader, the payload readers and the payload parsers.
//
// The first byte of the input picks the connection (its lowest bit):
//   0  the command connection: the next byte is the answer code a request
//      waits for (asked again after each answer), the rest is the stream;
//   1  the image connection: the rest is the stream of acknowledgements.
//
// Besides "no crash": each frame takes exactly its bytes off the stream (a
// frame written back from what was read is those bytes); a payload handed on
// changed keeps what its handlers expect (the text-input header in host
// order, the forwarded reply's size); every answer and event that has a
// layout decodes, and a capability block written back from its record is the
// block; a broken stream is always a length over its limit.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/byte_order.h"
#include "tests/support/FuzzSupport.h"
#include "vrxclientsdk/VRPClient/ByteSource.h"
#include "vrxclientsdk/VRPClient/CmdCodes.h"
#include "vrxclientsdk/VRPClient/CommandFrameReader.h"
#include "vrxclientsdk/VRPClient/CommandFraming.h"
#include "vrxclientsdk/VRPClient/CommandReader.h"
#include "vrxclientsdk/VRXClient/imagechannel/IBAckFraming.h"
#include "vrxclientsdk/VRXClient/imagechannel/ImageBlockWire.h"

namespace {

using fuzzsupport::Check;

using Frame = CommandFrameReader::Frame;

ByteString Bytes(const void* data, size_t size) {
    return ByteString(static_cast<const char*>(data), size);
}

const ByteString kCmdPrefix = Bytes(cmd::kCmdPrefix, cmd::kPrefixSize);

// The capability block written back from its record.
ByteString WriteCapabilities(const DeviceCapRecord& r) {
    ByteString out = Bytes(r.head.data(), r.head.size());
    out.push_back(static_cast<char>(r.codings.size()));
    out += Bytes(r.codings.data(), r.codings.size());
    out.push_back(static_cast<char>(r.groupByte));
    out.push_back(static_cast<char>(r.entries.size()));
    for (const auto& entry : r.entries) {
        out += Bytes(entry.data(), entry.size());
    }
    return out + Bytes(r.trailer.data(), r.trailer.size());
}

// The payload of a frame of `code` as it came on the wire (`wire`: the bytes
// taken behind the code), checking what the handlers of a payload handed on
// changed rely on.
ByteString OnWire(uint8_t code, const ByteString& payload, const ByteString& wire) {
    if (code == cmd::AnswerOf(cmd::kGetVideoDuration)) {
        Check(payload.size() == 4 && wire.size() == 4 + cmd::kVideoDurationPayload);
        Check(wire.compare(0, 4, payload) == 0);
        return wire;  // the 16 dropped bytes are whatever came
    }
    if (code == cmd::AnswerOf(cmd::kForwardMessage)) {
        Check(wire.size() >= cmd::kForwardReplyHeader);
        Check(CommandReader::ForwardReplySize(wire.data()) == payload.size());
        Check(payload.size() <= cmd::kMaxForwardSize);
        return wire.substr(0, cmd::kForwardReplyHeader) + payload;
    }
    if (code == cmd::kEvStringInput) {
        // Handed on with its two header fields in host order.
        Check(payload.size() >= cmd::kStringInputHeader);
        uint16_t count = 0, length = 0;
        std::memcpy(&count, payload.data(), 2);
        std::memcpy(&length, payload.data() + 2, 2);
        Check(payload.size() == cmd::kStringInputHeader + length);
        ByteString back = payload;
        platform::PutU16BE(back.data(), count);
        platform::PutU16BE(back.data() + 2, length);
        return back;
    }
    return payload;
}

// Every payload with a layout decodes within its bounds.
void CheckDecodes(uint8_t code, const ByteString& payload) {
    switch (code) {
        case cmd::AnswerOf(cmd::kGetDeviceCap): {
            const auto record = CommandReader::DeviceCap(payload);
            Check(record.has_value());
            Check(WriteCapabilities(*record) == payload);
            break;
        }
        case cmd::AnswerOf(cmd::kSetFrameBuffer): {
            const auto answer = CommandReader::FrameBuffer(payload);
            Check(answer.has_value() && answer->status == static_cast<uint8_t>(payload[6]));
            break;
        }
        case cmd::kEvLogin: {
            const std::string login = CommandReader::LoginCode(payload);
            Check(login.size() <= cmd::kLoginEventPayload - cmd::kLoginEventCodeOffset);
            Check(login.find('\0') == std::string::npos);
            break;
        }
        case cmd::kEvStopVideo: {
            const auto event = CommandReader::StopVideo(payload);
            Check(event.has_value() && event->url.size() <= cmd::kStopVideoUrlField);
            Check(event->status + cmd::kStatusBytes <=
                  reinterpret_cast<const uint8_t*>(payload.data()) + payload.size());
            break;
        }
        case cmd::kEvTouch:
            Check(CommandReader::Touch(payload).has_value());
            break;
        case cmd::kEvForwardMessage: {
            const auto event = CommandReader::Forward(payload);
            Check(event.has_value() && event->size <= cmd::kMaxForwardSize);
            Check(event->data ==
                  reinterpret_cast<const uint8_t*>(payload.data()) + cmd::kForwardHeader);
            break;
        }
        default:
            break;
    }
}

void CommandStream(std::span<const uint8_t> data) {
    if (data.empty()) {
        return;
    }
    const uint8_t asked = data[0];
    const std::span<const uint8_t> stream = data.subspan(1);
    BufferSource source(stream);
    CommandFrameReader reader;
    reader.ExpectAnswer(asked);
    Frame frame;
    for (;;) {
        const size_t start = stream.size() - source.Remaining();
        const uint64_t skippedBefore = reader.Skipped();
        errno = 0;
        const int rc = reader.Next(source, &frame);
        if (rc <= 0) {
            // Only a length over its limit breaks the stream; anything else
            // just ends it.
            Check(rc == 0 || (rc == -1 && errno == EMSGSIZE));
            return;
        }
        const size_t begin = start + (reader.Skipped() - skippedBefore);
        const size_t end = stream.size() - source.Remaining();
        const ByteString taken = Bytes(stream.data() + begin, end - begin);
        Check(taken.compare(0, cmd::kPrefixSize,
                            frame.kind == Frame::Kind::kAlive
                                ? Bytes(cmd::kAlivePrefix, cmd::kPrefixSize)
                                : kCmdPrefix) == 0);
        const ByteString body = taken.substr(cmd::kPrefixSize);
        switch (frame.kind) {
            case Frame::Kind::kAlive:
                Check(body.size() == cmd::kAliveWordSize);
                Check(frame.roll == (body == Bytes(cmd::kRoll, cmd::kAliveWordSize)));
                break;
            case Frame::Kind::kDropped:
                Check(body.size() == 1 && frame.code == static_cast<uint8_t>(body[0]));
                Check(frame.code == 0 || frame.code != asked);
                break;
            case Frame::Kind::kAnswer:
            case Frame::Kind::kEvent:
                if (frame.kind == Frame::Kind::kAnswer) {
                    Check(frame.code == asked && asked != 0 && reader.ExpectedAnswer() == 0);
                    reader.ExpectAnswer(asked);  // the next request asks again
                } else {
                    Check(cmd::IsEventCode(frame.code) && frame.code != asked);
                }
                Check(static_cast<uint8_t>(body[0]) == frame.code);
                Check(OnWire(frame.code, frame.payload, body.substr(1)) == body.substr(1));
                CheckDecodes(frame.code, frame.payload);
                break;
        }
    }
}

void ImageStream(std::span<const uint8_t> stream) {
    FrameReader frames;
    ibwire::SetUpAckFrames(frames);
    BufferSource source(stream);
    ByteString payload;
    for (;;) {
        const FrameReader::Head head = frames.ReadHead(source);
        if (head.kind == FrameReader::Head::Kind::kSkipped) {
            continue;
        }
        // No keep-alive on this connection, and a buffer never waits.
        Check(head.kind == FrameReader::Head::Kind::kCommand ||
              head.kind == FrameReader::Head::Kind::kFailed);
        if (head.kind != FrameReader::Head::Kind::kCommand) {
            return;
        }
        uint8_t code = 0;
        if (FrameReader::ReadCode(source, &code) <= 0) {
            return;
        }
        if (code != ibwire::kAckCode) {
            continue;  // dropped: its bytes are skipped on the way to a prefix
        }
        const size_t before = source.Remaining();
        if (frames.ReadPayload(source, code, payload) <= 0) {
            Check(before < ibwire::kAckPayloadBytes);
            return;
        }
        Check(payload.size() == ibwire::kAckPayloadBytes &&
              before - source.Remaining() == ibwire::kAckPayloadBytes);
        const uint32_t serial = ibwire::AckSerial(payload);
        uint8_t back[4];
        platform::PutU32BE(back, serial);
        Check(std::memcmp(back, payload.data(), sizeof back) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ByFirstByte<2>(data, size, {CommandStream, ImageStream});
    return 0;
}
