// The audio module's packets: cut from the captured sound in order, numbered,
// stamped against the video start time; and the queue of unsent packets,
// which drops the oldest when the receiver is slow.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <vector>

#include "platform/byte_order.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/AudioFramer.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/PacketQueue.h"

namespace sonavel {
namespace {

struct Cut {
    uint32_t sequence;
    uint32_t videoOffsetMs;
    std::vector<uint8_t> payload;
};

Cut Parse(const AudioPacket& packet) {
    EXPECT_GE(packet.size(), kPacketHeaderBytes);
    Cut cut;
    EXPECT_EQ(platform::GetU32BE(packet.data()), 0x534E5631u);
    cut.sequence = platform::GetU32BE(packet.data() + 4);
    cut.videoOffsetMs = platform::GetU32BE(packet.data() + 8);
    EXPECT_EQ(platform::GetU32BE(packet.data() + 20), packet.size() - kPacketHeaderBytes);
    cut.payload.assign(packet.begin() + kPacketHeaderBytes, packet.end());
    return cut;
}

TEST(AudioFramerTest, CutsTheSoundInOrderWhateverTheCaptureHandsOver) {
    std::vector<Cut> cuts;
    AudioFramer framer([&](AudioPacket p) { cuts.push_back(Parse(p)); });
    std::vector<uint8_t> sound(5000);
    std::iota(sound.begin(), sound.end(), uint8_t{0});
    // Uneven fragments, one of them smaller than a frame.
    size_t at = 0;
    for (size_t n : {1000u, 2u, 2998u, 1000u}) {
        framer.Add(sound.data() + at, n, 0);
        at += n;
    }
    ASSERT_EQ(cuts.size(), 2u);  // 10 ms each; the rest waits
    for (size_t i = 0; i < cuts.size(); ++i) {
        EXPECT_EQ(cuts[i].sequence, i);
        EXPECT_EQ(cuts[i].payload.size(), 1764u);
        EXPECT_TRUE(std::equal(cuts[i].payload.begin(), cuts[i].payload.end(),
                               sound.begin() + static_cast<long>(i * 1764)));
    }
    EXPECT_EQ(framer.NextSequence(), 2u);
}

TEST(AudioFramerTest, StampsFollowTheSoundThroughJitterButNotThroughAGap) {
    std::vector<Cut> cuts;
    AudioFramer framer([&](AudioPacket p) { cuts.push_back(Parse(p)); });
    framer.SetVideoStartTime(1000);
    std::vector<uint8_t> packet(1764);
    // Each fragment is one packet long (10 ms); the times measured for them.
    for (double measured : {1100.0, 1113.0, 1117.0, 1130.0, 1200.0, 1208.0}) {
        framer.Add(packet.data(), packet.size(), measured);
    }
    std::vector<uint32_t> stamps;
    for (const Cut& cut : cuts) {
        stamps.push_back(cut.videoOffsetMs);
    }
    // 70 ms later than the sound before: sound was lost, the clock wins.
    EXPECT_EQ(stamps, (std::vector<uint32_t>{100, 110, 120, 130, 200, 210}));
}

// Under load the sound server's latency figure can make the first samples
// look older than the recording itself, even older than the first picture:
// no sample is older than the recording and the sound before it.
TEST(AudioFramerTest, NoSampleIsStampedOlderThanTheRecording) {
    std::vector<Cut> cuts;
    AudioFramer framer([&](AudioPacket p) { cuts.push_back(Parse(p)); });
    framer.SetVideoStartTime(1900);
    framer.SetRecordingStart(2000);
    std::vector<uint8_t> packet(1764);
    for (double measured : {1450.0, 1460.0, 1470.0, 2031.0, 2040.0}) {
        framer.Add(packet.data(), packet.size(), measured);
    }
    std::vector<uint32_t> stamps;
    for (const Cut& cut : cuts) {
        stamps.push_back(cut.videoOffsetMs);
    }
    // Raised to the recording's start and the sound before it; the later
    // measures agree with that count, which goes on.
    EXPECT_EQ(stamps, (std::vector<uint32_t>{100, 110, 120, 130, 140}));
}

TEST(AudioFramerTest, StampsEachPacketWithItsTimeSinceTheVideoStart) {
    const struct {
        const char* what;
        int64_t videoStart;
        double firstSample;
        uint32_t first, second;  // the first two packets' stamps
    } rows[] = {
        {"no video start time", 0, 5000, 0, 0},
        {"after the video start", 1000, 1500, 500, 510},
        {"before the video start", 2000, 1500, 0, 0},
        {"the video start between the packets", 1505, 1500, 0, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Cut> cuts;
        AudioFramer framer([&](AudioPacket p) { cuts.push_back(Parse(p)); });
        framer.SetVideoStartTime(row.videoStart);
        // Two fragments that straddle the packets' border, each with its
        // own capture time.
        std::vector<uint8_t> sound(2 * 1764);
        framer.Add(sound.data(), 1000, row.firstSample);
        framer.Add(sound.data() + 1000, sound.size() - 1000, row.firstSample + 1000 * kMsPerByte);
        ASSERT_EQ(cuts.size(), 2u);
        EXPECT_EQ(cuts[0].videoOffsetMs, row.first);
        EXPECT_EQ(cuts[1].videoOffsetMs, row.second);
    }
}

AudioPacket Numbered(uint32_t sequence) {
    AudioPacketHeader header;
    header.sequence = sequence;
    header.payloadBytes = 100;
    std::vector<uint8_t> payload(100);
    return MakeAudioPacket(header, payload.data());
}

TEST(PacketQueueTest, DropsTheOldestBeyondItsCapacity) {
    const size_t packetBytes = Numbered(0).size();
    const struct {
        const char* what;
        size_t capacity;
        std::vector<uint32_t> left;
    } rows[] = {
        {"room for three", 3 * packetBytes, {2, 3, 4}},
        {"room for less than one", 10, {4}},
        {"room for all", 100 * packetBytes, {0, 1, 2, 3, 4}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PacketQueue queue(row.capacity);
        for (uint32_t i = 0; i < 5; ++i) {
            queue.Push(Numbered(i));
            EXPECT_LE(queue.HeldBytes(), std::max(row.capacity, packetBytes));
        }
        EXPECT_EQ(queue.Dropped(), 5 - row.left.size());
        std::vector<uint32_t> left;
        while (auto p = queue.Pop(std::chrono::milliseconds(0))) {
            left.push_back(Parse(*p).sequence);
        }
        EXPECT_EQ(left, row.left);
    }
}

TEST(PacketQueueTest, CloseEndsTheWaitAndTakesNoMore) {
    PacketQueue queue(1 << 20);
    queue.Push(Numbered(0));
    queue.Close();
    EXPECT_FALSE(queue.Pop(std::chrono::seconds(5)));
    queue.Push(Numbered(1));
    EXPECT_EQ(queue.HeldBytes(), 0u);
}

}  // namespace
}  // namespace sonavel
