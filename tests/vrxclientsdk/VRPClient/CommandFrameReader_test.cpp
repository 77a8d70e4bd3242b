#include "vrxclientsdk/VRPClient/CommandFrameReader.h"

#include "vrxclientsdk/VRPClient/CmdClient.h"
#include "vrxclientsdk/VRPClient/CommandFraming.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using ReadFrame = CommandFrameReader::Frame;
using Kind = ReadFrame::Kind;

const std::string kCmd("vrpcmd\0\0", 8);
const std::string kAlive = "vrpalive";

std::string F(uint8_t code, const std::string& payload = {}) {
    return kCmd + static_cast<char>(code) + payload;
}

struct Seen {
    Kind kind;
    uint8_t code;
    std::string payload;
    bool roll = false;
};

// Every frame of `stream`, then the reader's last result.
std::vector<Seen> ReadAll(const std::string& stream, uint8_t asked, int* last) {
    BufferSource source(std::span(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
    CommandFrameReader reader;
    reader.ExpectAnswer(asked);
    std::vector<Seen> seen;
    ReadFrame frame;
    while ((*last = reader.Next(source, &frame)) == 1) {
        seen.push_back({frame.kind, frame.code, frame.payload, frame.roll});
    }
    return seen;
}

// The frames of the command connection read from bytes in memory, as the
// network thread reads them off the socket.
TEST(CommandFrameReaderTest, ReadsFramesFromBytesAsTheConnectionDoes) {
    const std::string touch("\x01\x00\x64\x00\xc8\x01\x00", 7);
    const std::string textHead = std::string("\x00\x02\x00\x04", 4) + std::string(12, '\0');
    std::string textHandedOn = textHead;
    const uint16_t two = 2, four = 4;  // host order
    textHandedOn.replace(0, 2, reinterpret_cast<const char*>(&two), 2);
    textHandedOn.replace(2, 2, reinterpret_cast<const char*>(&four), 2);
    struct Row {
        const char* name;
        std::string stream;
        uint8_t asked;
        std::vector<Seen> frames;
        int last;
    };
    const std::vector<Row> rows = {
        {"keep-alive words, then an event",
         kAlive + "ROLL" + kAlive + "ROCK" + F(0xf3, touch),
         0,
         {{Kind::kAlive, 0, "", true}, {Kind::kAlive, 0, "", false}, {Kind::kEvent, 0xf3, touch}},
         0},
        {"garbage before a prefix is skipped",
         "xyz" + kCmd.substr(0, 5) + F(0x86, "\x01"),
         0,
         {{Kind::kEvent, 0x86, "\x01"}},
         0},
        {"an answer only while it is awaited; then dropped without its payload",
         F(0x85, "\x01") + F(0x85, "\x07") + F(0x88, "\x02"),
         0x85,
         {{Kind::kAnswer, 0x85, "\x01"}, {Kind::kDropped, 0x85, ""}, {Kind::kEvent, 0x88, "\x02"}},
         0},
        {"text input: its header fields in host order, then the text",
         F(0xf5, textHead + std::string("h\0i\0", 4)),
         0,
         {{Kind::kEvent, 0xf5, textHandedOn + std::string("h\0i\0", 4)}},
         0},
        {"the video duration keeps 4 of its 20 bytes",
         F(0xb9, std::string("\x00\x00\x01\x02", 4) + std::string(16, 'z')) + F(0x9a, "\xb6"),
         0xb9,
         {{Kind::kAnswer, 0xb9, std::string("\x00\x00\x01\x02", 4)}, {Kind::kEvent, 0x9a, "\xb6"}},
         0},
        {"a payload cut short ends the stream", F(0x84, std::string(79, 'a')), 0, {}, 0},
        {"a forwarded message over the limit breaks it",
         F(0xc0, std::string("\0\0\0\1\0\x10\0\1", 8) + std::string(24, '\0')),
         0,
         {},
         -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int last = 99;
        errno = 0;
        const std::vector<Seen> seen = ReadAll(row.stream, row.asked, &last);
        EXPECT_EQ(last, row.last);
        if (row.last == -1) {
            EXPECT_EQ(errno, EMSGSIZE);
        }
        ASSERT_EQ(seen.size(), row.frames.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].kind, row.frames[i].kind);
            EXPECT_EQ(seen[i].code, row.frames[i].code);
            EXPECT_EQ(seen[i].payload, row.frames[i].payload);
            EXPECT_EQ(seen[i].roll, row.frames[i].roll);
        }
    }
}

// The reader from bytes takes as events exactly the codes the connection
// hands to a handler, so what is fuzzed from bytes is what the connection
// reads.
TEST(CommandFrameReaderTest, EventsAreTheCodesTheConnectionHandles) {
    const CmdClient client;
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(client.HandlesEvent(static_cast<uint8_t>(code)),
                  cmd::IsEventCode(static_cast<uint8_t>(code)))
            << "code 0x" << std::hex << code;
    }
}

}  // namespace
