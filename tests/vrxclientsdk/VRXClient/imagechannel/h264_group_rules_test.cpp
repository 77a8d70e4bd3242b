// The rules of a shared H.264 encoder, with a fake encoder that writes the
// picture's number and kind: each delivery is processed once whichever
// member hands it over, a delivery the group did not see makes the next
// picture whole, a member that falls behind drops what it holds and takes a
// key frame before anything else, and a capture thread waiting for a ready
// member returns when its own channel stops.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vrxclientsdk/VRXClient/imagechannel/BlockEncoder.h"
#include "vrxclientsdk/VRXClient/imagechannel/H264Encoder.h"
#include "vrxclientsdk/VRXClient/imagechannel/H264Group.h"

namespace {

constexpr int kRulesW = 64, kRulesH = 32;

struct RulesCalls {
    std::atomic<int> whole{0}, changed{0}, coded{0};
};

// Codes each picture as a start code, an IDR (5) or other (1) slice type,
// and the picture's number.
class RulesFakeEncoder : public BlockEncoder {
public:
    explicit RulesFakeEncoder(RulesCalls& calls) : m_calls(calls) {}
    int Load(Logger*, std::string*) override { return 0; }
    int Open(int, int, int, std::string*) override { return 0; }
    long Encode(const Input& in, uint8_t* out, size_t capacity, int*) override {
        if (capacity < 5) {
            return -1;
        }
        const bool key = in.keyFrame || in.block->refresh;
        const int n = ++m_calls.coded;
        out[0] = 0, out[1] = 0, out[2] = 1, out[3] = key ? 5 : 1;
        out[4] = static_cast<uint8_t>(n);
        return 5;
    }
    size_t PreparedBytes(const IMAGE_BLOCK&) const override {
        return size_t{kRulesW} * kRulesH * 3 / 2 + H264Encoder::CellBytes(kRulesW, kRulesH);
    }
    void Prepare(const IMAGE_BLOCK&, uint8_t*) const override { ++m_calls.whole; }
    bool PrepareChanged(const IMAGE_BLOCK&, int, int, int, int, uint8_t*) const override {
        ++m_calls.changed;
        return true;
    }
    size_t MaxEncodedBytes(size_t n) const override { return n; }
    const char* Name() const override { return "Fake"; }

private:
    RulesCalls& m_calls;
};

class H264GroupRulesTest : public testing::Test {
protected:
    void SetUp() override {
        H264Group::Settings settings;
        settings.width = kRulesW;
        settings.height = kRulesH;
        group = std::make_shared<H264Group>(std::make_unique<RulesFakeEncoder>(calls), settings,
                                            nullptr);
        ASSERT_TRUE(group->Start());
        std::string argument;
        ASSERT_EQ(group->WaitOpened(&argument), 0);
    }
    void TearDown() override {
        for (auto& m : members) {
            m->Done();
            group->Leave(*m);
        }
        members.clear();
    }

    H264Group::Member& Join() {
        auto live = std::make_shared<CaptureClientState>();
        live->state.store(STATUS_RUNNING);
        lives.push_back(live);
        members.push_back(group->Join(live));
        return *members.back();
    }

    // One block of a frame of one block, changed at (0, 0)-(7, 7).
    IMAGE_BLOCK Block(uint64_t delivery, bool refresh = false) {
        IMAGE_BLOCK b;
        b.pBits = frame.data();
        b.stride = kRulesW * 4;
        b.frameRows = kRulesH;
        b.sourceFormat = b.colorFormat = COLOR_FORMAT_BGRX;
        b.x2 = b.y2 = 7;
        b.width = b.height = 8;
        b.fsn = b.ftot = 1;
        b.refresh = refresh ? 1 : 0;
        b.delivery = delivery;
        return b;
    }

    // The next unit of `m`: its number and whether it is an IDR picture.
    static std::pair<int, bool> Next(H264Group::Member& m) {
        const H264Group::Unit* u = m.Take(-1);
        EXPECT_NE(u, nullptr);
        if (!u) {
            return {-1, false};
        }
        const std::pair<int, bool> got{u->bytes[4], u->idr};
        m.Done();
        return got;
    }

    RulesCalls calls;
    std::vector<uint8_t> frame = std::vector<uint8_t>(size_t{kRulesW} * kRulesH * 4, 128);
    std::shared_ptr<H264Group> group;
    std::vector<std::shared_ptr<CaptureClientState>> lives;
    std::vector<std::shared_ptr<H264Group::Member>> members;
};

}  // namespace

TEST_F(H264GroupRulesTest, EachDeliveryIsCodedOnceForEveryMember) {
    H264Group::Member& a = Join();
    H264Group::Member& b = Join();
    for (uint64_t d = 1; d <= 3; ++d) {
        ASSERT_TRUE(group->Feed(a, Block(d)));
        ASSERT_TRUE(group->Feed(b, Block(d)));  // the same delivery, handed to the next member
        SCOPED_TRACE(testing::Message() << "delivery " << d);
        const std::pair<int, bool> fromA = Next(a), fromB = Next(b);
        EXPECT_EQ(fromA.first, static_cast<int>(d));
        EXPECT_EQ(fromB, fromA);
        EXPECT_EQ(fromA.second, d == 1) << "members start with a key frame, then need none";
    }
    EXPECT_EQ(calls.coded.load(), 3);
    EXPECT_EQ(group->PicturesCoded(), 3u);
}

TEST_F(H264GroupRulesTest, APictureAfterAMissedDeliveryIsConvertedWhole) {
    H264Group::Member& a = Join();
    struct Step {
        uint64_t delivery;
        bool refresh;
        int whole, changed;  // conversions after the step, in all
    } steps[] = {
        {1, false, 1, 0},                   // nothing kept yet
        {2, false, 1, 1},                   // the next delivery: what changed only
        {4, false, 2, 1},                   // delivery 3 passed the group by
        {5, false, 2, 2}, {6, true, 3, 2},  // a refresh is converted whole
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "delivery " << s.delivery);
        ASSERT_TRUE(group->Feed(a, Block(s.delivery, s.refresh)));
        Next(a);
        EXPECT_EQ(calls.whole.load(), s.whole);
        EXPECT_EQ(calls.changed.load(), s.changed);
    }
}

TEST_F(H264GroupRulesTest, AMemberBehindDropsItsQueueAndRejoinsWithAKeyFrame) {
    H264Group::Member& fast = Join();
    H264Group::Member& slow = Join();
    const int pictures = static_cast<int>(H264Group::Member::kQueueUnits) + 2;
    std::vector<std::pair<int, bool>> fastGot;
    for (int d = 1; d <= pictures; ++d) {
        ASSERT_TRUE(group->Feed(fast, Block(static_cast<uint64_t>(d))));
        fastGot.push_back(Next(fast));
        if (d == 1) {
            // The slow member takes the first picture and holds it unsent.
            ASSERT_NE(slow.Take(-1), nullptr);
        }
    }
    // It held one and queued kQueueUnits; the next one found its queue full.
    EXPECT_EQ(slow.Dropped(), H264Group::Member::kQueueUnits);
    // Pictures that refer to what it dropped are not queued for it.
    slow.Done();
    // Ready again, it asked for a key frame: with no new picture, the kept
    // one is coded again, as an IDR picture, for everyone.
    const std::pair<int, bool> rejoin = Next(slow);
    EXPECT_TRUE(rejoin.second);
    EXPECT_EQ(rejoin.first, pictures + 1);
    EXPECT_EQ(Next(fast), rejoin);
    for (int i = 0; i < pictures; ++i) {
        EXPECT_EQ(fastGot[static_cast<size_t>(i)].first, i + 1) << "the fast member missed none";
    }
    EXPECT_EQ(fast.Dropped(), 0u);
}

TEST_F(H264GroupRulesTest, TheCaptureWaitForAReadyMemberEndsWhenItsChannelStops) {
    H264Group::Member& a = Join();
    ASSERT_TRUE(group->Feed(a, Block(1)));
    ASSERT_NE(a.Take(-1), nullptr);  // held: no member is ready for the next picture
    std::atomic<bool> returned{false};
    std::thread capture([&] {
        group->Feed(a, Block(2));
        returned.store(true);
    });
    lives[0]->state.store(STATUS_STOPPED);  // the pool's Detach
    capture.join();                         // would hang if the wait ignored the stop
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(calls.coded.load(), 1) << "nothing is coded for a channel that stopped";
}
