#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "tests/receiver/image/golden_message.h"
#include "vrxclientsdk/VRXClient/imagechannel/ImageBlockMessage.h"
#include "vrxclientsdk/VRXClient/imagechannel/ImageBlockWire.h"
#include "vrxclientsdk/VRXClient/imagechannel/MessageParts.h"

namespace {

// A connected pair whose sending end takes only a few kilobytes at a time.
struct NarrowPair {
    platform::UniqueSocket sender, reader;
    NarrowPair() {
        int fds[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            sender = platform::UniqueSocket(fds[0]);
            reader = platform::UniqueSocket(fds[1]);
            const int small = 4096;
            ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        }
    }
};

// Reads until the end of the stream, a small piece at a time and slowly, so
// that the sender's buffer stays full and its sends are cut short.
std::vector<uint8_t> ReadSlowly(platform::SocketHandle s) {
    std::vector<uint8_t> got;
    uint8_t piece[1009];
    for (;;) {
        const ssize_t n = ::read(s, piece, sizeof piece);
        if (n <= 0) {
            return got;
        }
        got.insert(got.end(), piece, piece + n);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// A pattern that tells every byte's place in the message apart.
std::vector<uint8_t> Piece(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    }
    return bytes;
}

}  // namespace

// Sends resumed after a cut, also inside a piece and across pieces' ends,
// deliver the pieces' bytes whole and in order.
TEST(MessagePartsTest, ResumedSendsDeliverThePiecesInOrder) {
    const std::vector<std::vector<size_t>> shapes = {
        {ibwire::kHeaderBytes, 300000, ibwire::kTrailerBytes},  // a framed picture
        {1, 2, 200001, 3},                                      // tiny pieces around a big one
        {100003, 99991},
        {250000},  // the one-piece case
    };
    for (const std::vector<size_t>& shape : shapes) {
        SCOPED_TRACE(testing::Message() << "pieces: " << shape.size() << " first " << shape[0]);
        std::vector<std::vector<uint8_t>> pieces;
        std::vector<uint8_t> expected;
        MessageParts parts;
        for (size_t i = 0; i < shape.size(); ++i) {
            pieces.push_back(Piece(shape[i], static_cast<uint8_t>(31 * i + 5)));
        }
        for (const std::vector<uint8_t>& p : pieces) {
            ASSERT_TRUE(parts.Add(p.data(), p.size()));
            expected.insert(expected.end(), p.begin(), p.end());
        }
        ASSERT_EQ(parts.Size(), expected.size());

        NarrowPair pair;
        ASSERT_TRUE(pair.sender.Valid());
        std::vector<uint8_t> got;
        std::thread reader([&] { got = ReadSlowly(pair.reader.Get()); });
        size_t sent = 0;
        int resumedInsideAPiece = 0;
        std::vector<size_t> ends;  // where each piece ends in the message
        size_t at = 0;
        for (size_t size : shape) {
            ends.push_back(at += size);
        }
        while (sent < parts.Size()) {
            const ssize_t n = parts.SendFrom(pair.sender.Get(), sent, MSG_DONTWAIT);
            if (n < 0) {
                ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) << errno;
                pollfd p{pair.sender.Get(), POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            sent += static_cast<size_t>(n);
            if (sent < parts.Size() && std::find(ends.begin(), ends.end(), sent) == ends.end()) {
                ++resumedInsideAPiece;
            }
        }
        EXPECT_EQ(parts.SendFrom(pair.sender.Get(), sent, MSG_DONTWAIT), 0);  // nothing left
        platform::ShutdownSocket(pair.sender.Get());
        reader.join();
        EXPECT_GT(resumedInsideAPiece, 0) << "no send was cut inside a piece";
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected)
            << "the bytes differ from byte "
            << (std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin());
    }
}

TEST(MessagePartsTest, TakesAtMostItsPiecesAndLeavesEmptyOnesOut) {
    const uint8_t byte = 1;
    MessageParts parts;
    EXPECT_TRUE(parts.Add(&byte, 0));
    for (size_t i = 0; i < MessageParts::kMaxParts; ++i) {
        EXPECT_TRUE(parts.Add(&byte, 1));
    }
    EXPECT_FALSE(parts.Add(&byte, 1));
    EXPECT_EQ(parts.Size(), MessageParts::kMaxParts);
}

// A message framed apart from its coded bytes is, piece after piece, the
// message framed around them in place.
TEST(MessagePartsTest, FramedApartEqualsFramedInPlace) {
    ImageBlockFields f;
    f.et = 0x01020304;
    f.x2 = 1279;
    f.y2 = 719;
    f.rawSize = 32u * 1280 * 720 / 8;
    f.serial = 1;
    const std::vector<uint8_t> golden = GoldenImageMessage();
    const uint8_t coded[] = {'a', 'b', 'c'};
    ImageBlockMessage message;
    ASSERT_TRUE(message.Reserve(0));  // the framing needs no room for coded bytes
    message.FinishApart(f, sizeof coded);
    std::vector<uint8_t> apart(message.Data(), message.Data() + ibwire::kHeaderBytes);
    apart.insert(apart.end(), coded, coded + sizeof coded);
    apart.insert(apart.end(), message.ApartTrailer(),
                 message.ApartTrailer() + ibwire::kTrailerBytes);
    EXPECT_EQ(apart, golden);
}
