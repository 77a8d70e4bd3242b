#include "vrxclientsdk/VRPClient/CommandFrameReader.h"

#include "vrxclientsdk/VRPClient/CmdCodes.h"
#include "vrxclientsdk/VRPClient/CommandFraming.h"

CommandFrameReader::CommandFrameReader() {
    m_frames.SetPrefix(ByteString(cmd::kCmdPrefix, cmd::kPrefixSize));
    m_frames.SetCustomPrefix(ByteString(cmd::kAlivePrefix, cmd::kPrefixSize));
    cmd::InstallPayloadReaders(m_frames, cmd::FramingHooks{});
}

int CommandFrameReader::Next(ByteSource& source, Frame* frame) {
    using Kind = FrameReader::Head::Kind;
    for (;;) {
        const FrameReader::Head head = m_frames.ReadHead(source);
        if (head.kind == Kind::kSkipped) {
            ++m_skipped;
            continue;
        }
        if (head.kind == Kind::kWait) {
            return 0;
        }
        if (head.kind == Kind::kFailed) {
            return head.result < 0 ? -1 : 0;
        }
        frame->payload.clear();
        frame->roll = false;
        if (head.kind == Kind::kCustom) {
            frame->kind = Frame::Kind::kAlive;
            frame->code = 0;
            const int rc = cmd::ReadAliveWord(source, &frame->roll);
            return rc <= 0 ? rc : 1;
        }
        if (const int rc = FrameReader::ReadCode(source, &frame->code); rc <= 0) {
            return rc;
        }
        if (frame->code != 0 && frame->code == m_expected) {
            frame->kind = Frame::Kind::kAnswer;
        } else if (cmd::IsEventCode(frame->code)) {
            frame->kind = Frame::Kind::kEvent;
        } else {
            frame->kind = Frame::Kind::kDropped;
            return 1;
        }
        const int rc = m_frames.ReadPayload(source, frame->code, frame->payload);
        if (rc == 0 || rc == -1) {
            return rc;
        }
        if (frame->kind == Frame::Kind::kAnswer) {
            m_expected = 0;
        }
        return 1;
    }
}
