#include "vrxclientsdk/VRPClient/CommandFraming.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/byte_order.h"
#include "vrxclientsdk/VRPClient/CmdCodes.h"
#include "vrxclientsdk/VRPClient/CommandReader.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace cmd {
namespace {

// A reader's result for `n` bytes read: never 0, which means failure.
int ReadCount(size_t n) {
    return static_cast<int>(std::max<size_t>(n, 1));
}

int ReadFixed(ByteSource& source, ByteString& payload, size_t length, const char* name,
              Logger* log) {
    int rc = source.ReadPayload(payload, length);
    if (rc <= 0) {
        return rc;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(payload.data());
    if (length == 1) {
        QK_LOG(log, LOG_DEBUG, "%s 0x%02X", name, b[0]);
    } else if (length == 2) {
        QK_LOG(log, LOG_DEBUG, "%s 0x%02X 0x%02X", name, b[0], b[1]);
    } else if (length == 4) {
        QK_LOG(log, LOG_DEBUG, "%s 0x%02X 0x%02X 0x%02X 0x%02X", name, b[0], b[1], b[2], b[3]);
    } else {
        QK_LOG(log, LOG_DEBUG, "%s", name);
    }
    return rc;
}

int ReadDeviceCap(ByteSource& source, ByteString& payload, const FramingHooks& hooks, Logger* log) {
    payload.clear();
    ByteString part;
    auto take = [&](size_t n) {
        int rc = source.ReadPayload(part, n);
        if (rc > 0) {
            payload += part;
        }
        return rc;
    };
    if (int rc = take(kCapHead); rc <= 0) {
        return rc;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(payload.data());
    if (hooks.capabilityHead) {
        hooks.capabilityHead(b);
    }
    QK_LOG(log, LOG_INFO,
           "RecvDeviceCapParam w:%d h:%d bpp:%d abpp:%d iw:%d ih:%d iabpp:%d fbf:0x%02X "
           "fbf2:0x%02X fbf3:0x%02X max_vol:%d cur_vol:%d fps:%d",
           platform::GetU16BE(b), platform::GetU16BE(b + 2), b[4], b[14], platform::GetU16BE(b + 8),
           platform::GetU16BE(b + 10), b[12], b[13], b[16], b[18], b[37], b[38], b[17]);
    // Both counts are single unsigned bytes: at most 255 codings and 255
    // entries of 20 bytes.
    const size_t n = b[kCapRecordHead];
    if (n > 0) {
        if (int rc = take(n); rc <= 0) {
            return rc;
        }
    }
    if (int rc = take(kCapGroup); rc <= 0) {
        return rc;
    }
    const size_t m = static_cast<uint8_t>(payload.back());
    if (m > 0) {
        if (int rc = take(m * kCapEntry); rc <= 0) {
            return rc;
        }
    }
    if (int rc = take(kCapTrailer); rc <= 0) {
        return rc;
    }
    return ReadCount(payload.size());
}

int ReadVideoDuration(ByteSource& source, ByteString& payload, Logger* log) {
    QK_LOG(log, LOG_DEBUG, "RecvVideoDurationParam");
    int rc = source.ReadPayload(payload, 4);
    if (rc <= 0) {
        return rc;
    }
    char dropped[kVideoDurationPayload];
    rc = source.ReadExact(dropped, sizeof dropped);
    return rc <= 0 ? rc : 4 + rc;
}

int ReadForwardReply(ByteSource& source, ByteString& payload, Logger* log) {
    char header[kForwardReplyHeader];
    if (int rc = source.ReadExact(header, sizeof header); rc <= 0) {
        return rc;
    }
    const uint32_t size = CommandReader::ForwardReplySize(header);
    QK_LOG(log, LOG_DEBUG, "RecvForwardMessageReplyParam size:%u", size);
    if (size > kMaxForwardSize) {
        QK_LOG(log, LOG_ERROR, "RecvForwardMessageReplyParam size %u above the limit %u", size,
               kMaxForwardSize);
        errno = EMSGSIZE;
        return -1;
    }
    payload.clear();
    if (size == 0) {
        return static_cast<int>(sizeof header);
    }
    int rc = source.ReadPayload(payload, size);
    return rc <= 0 ? rc : static_cast<int>(sizeof header) + rc;
}

int ReadStopVideo(ByteSource& source, ByteString& payload, Logger* log) {
    QK_LOG(log, LOG_DEBUG, "RecvStopVideoData");
    return source.ReadPayload(payload, kStopVideoPayload);
}

int ReadForwardMessage(ByteSource& source, ByteString& payload, Logger* log) {
    if (int rc = source.ReadPayload(payload, kForwardHeader); rc <= 0) {
        return rc;
    }
    const uint32_t size = CommandReader::ForwardSize(payload);
    if (size > kMaxForwardSize) {
        QK_LOG(log, LOG_ERROR, "RecvForwardMessageData size %u above the limit %u", size,
               kMaxForwardSize);
        payload.clear();
        errno = EMSGSIZE;
        return -1;
    }
    if (size == 0) {
        return static_cast<int>(kForwardHeader);
    }
    ByteString data;
    if (int rc = source.ReadPayload(data, size); rc <= 0) {
        payload.clear();
        return rc;
    }
    payload += data;
    return ReadCount(payload.size());
}

int ReadStringInput(ByteSource& source, ByteString& payload) {
    if (int rc = source.ReadPayload(payload, kStringInputHeader); rc <= 0) {
        return rc;
    }
    // The two u16 header fields are handed on in host order.
    const uint16_t first = CommandReader::StringInputCount(payload);
    const uint16_t length = CommandReader::StringInputLength(payload);
    std::memcpy(&payload[0], &first, 2);
    std::memcpy(&payload[2], &length, 2);
    if (length == 0) {
        return static_cast<int>(kStringInputHeader);
    }
    ByteString text;
    if (int rc = source.ReadPayload(text, length); rc <= 0) {
        payload.clear();
        return rc;
    }
    payload += text;
    return ReadCount(payload.size());
}

}  // namespace

void InstallPayloadReaders(FrameReader& frames, const FramingHooks& hooks) {
    // Each reader asks for the logger when it runs: the channel's logger may
    // change after set-up.
    auto logger = [hooks] { return hooks.log ? hooks.log() : nullptr; };
    auto fixed = [logger](size_t n, const char* name) {
        return [logger, n, name](ByteSource& s, ByteString& p) {
            return ReadFixed(s, p, n, name, logger());
        };
    };
    // Answers.
    frames.SetPayloadReader(AnswerOf(kGetDeviceCap), [hooks, logger](ByteSource& s, ByteString& p) {
        return ReadDeviceCap(s, p, hooks, logger());
    });
    for (uint8_t code : {kGetDeviceStatus, kTestPort}) {
        frames.SetPayloadReader(AnswerOf(code), fixed(2, "Recv2ByteParam"));
    }
    for (uint8_t code :
         {kLogin, kStartPlayImage, kStopPlayImage, kCheckNCC, kStartPlayAckImage, kSetPreBufTime,
          kLoginEx, kPausePlayImage, kChangeValue, kHideScreen, kPlayVideo, kStopVideo, kPauseVideo,
          kSetVideoVol, kSeekVideo, kPlayAudio, kSupervisorLogin, kClearScreen, kSetPenAttribute}) {
        frames.SetPayloadReader(AnswerOf(code), fixed(1, "Recv1ByteParam"));
    }
    frames.SetPayloadReader(AnswerOf(kConnectToDeviceThruIP),
                            fixed(kDeviceRecordPayload, "RecvConnectToDeviceThruIPParam"));
    frames.SetPayloadReader(AnswerOf(kGetValue), fixed(kKeyField, "RecvGetValueParam"));
    for (uint8_t code : {kGetVideoPos, kGetKey, kGetSenderCount}) {
        frames.SetPayloadReader(AnswerOf(code), fixed(4, "Recv4ByteParam"));
    }
    frames.SetPayloadReader(AnswerOf(kGetVideoDuration), [logger](ByteSource& s, ByteString& p) {
        return ReadVideoDuration(s, p, logger());
    });
    frames.SetPayloadReader(AnswerOf(kSetFrameBuffer),
                            fixed(kFrameBufferPayload, "RecvSetFrameBufferParam"));
    frames.SetPayloadReader(AnswerOf(kForwardMessage), [logger](ByteSource& s, ByteString& p) {
        return ReadForwardReply(s, p, logger());
    });

    // Events. Codes 0x84, 0x86, 0x88, 0x94, 0x96, 0xa2 and 0xc0 are requests
    // of the sender too; from the receiver they are events.
    frames.SetPayloadReader(kEvRefreshScreen, fixed(kRefreshPayload, "Recv15ByteData"));
    frames.SetPayloadReader(kEvLogin, fixed(kLoginEventPayload, "Recv80ByteData"));
    for (uint8_t code :
         {kEvStartPlayImage, kEvStopPlayImage, kEvPausePlayImage, kEvDeviceNotice, kEvSidebar}) {
        frames.SetPayloadReader(code, fixed(1, "Recv1ByteData"));
    }
    frames.SetPayloadReader(kEvChangeValue, fixed(kChangeValuePayload, "RecvChangeValueData"));
    frames.SetPayloadReader(kEvStopVideo, [logger](ByteSource& s, ByteString& p) {
        return ReadStopVideo(s, p, logger());
    });
    frames.SetPayloadReader(kEvForwardMessage, [logger](ByteSource& s, ByteString& p) {
        return ReadForwardMessage(s, p, logger());
    });
    for (uint8_t code : {kEvRelay, kEvMouse, kEvTouch}) {
        frames.SetPayloadReader(code, fixed(kShortInputPayload, "Recv7ByteData"));
    }
    frames.SetPayloadReader(kEvKeyboard, fixed(kKeyboardPayload, "Recv19ByteData"));
    frames.SetPayloadReader(kEvStringInput,
                            [](ByteSource& s, ByteString& p) { return ReadStringInput(s, p); });
}

bool IsEventCode(uint8_t code) {
    return std::find(std::begin(kEventCodes), std::end(kEventCodes), code) != std::end(kEventCodes);
}

int ReadAliveWord(ByteSource& source, bool* roll) {
    char word[kAliveWordSize];
    const int n = source.ReadExact(word, sizeof word);
    if (n > 0) {
        *roll = std::memcmp(word, kRoll, sizeof word) == 0;
    }
    return n;
}

}  // namespace cmd
