#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "tests/vrxclientsdk/VRXClient/fake_capture_source.h"
#include "vrxclientsdk/VRXClient/capture/FrawlPool.h"

namespace {

// A channel stand-in that counts the blocks it receives.
struct Channel {
    std::atomic<int> blocks{0};
    std::atomic<int> refreshBlocks{0};
    static unsigned long OnBlock(IMAGE_BLOCK* block, void* context) {
        auto* self = static_cast<Channel*>(context);
        ++self->blocks;
        if (block->refresh) {
            ++self->refreshBlocks;
        }
        return 0;
    }
};

// Runs fn on `count` threads released at the same moment; returns when all ended.
void OnThreadsAtOnce(int count, const std::function<void()>& fn) {
    std::latch go(count);
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&] {
            go.arrive_and_wait();
            fn();
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

class FrawlPoolTest : public testing::Test {
protected:
    FrawlPoolTest() {
        pool.SetCaptureFactory([this](const CaptureClientRecord&) {
            auto source = std::make_unique<FakeCaptureSource>(counters);
            sources.push_back(source.get());
            return source;
        });
    }
    int Open(Channel& c, int w = 64, int h = 32) {
        return pool.Open(&c, &Channel::OnBlock, &c, w, h);
    }

    FakeCaptureSource::Counters counters;
    std::vector<FakeCaptureSource*> sources;
    FrawlPool pool;
    Channel a, b;
};

}  // namespace

TEST_F(FrawlPoolTest, ChannelsWithEqualSettingsShareOneCaptureObject) {
    struct Case {
        const char* name;
        int widthB;
        int alive;
    } cases[] = {{"same output size", 64, 1}, {"other output size", 128, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(a), 0);
        ASSERT_EQ(Open(b, c.widthB), 0);
        EXPECT_EQ(counters.alive.load(), c.alive);
        pool.RemoveClient(&a);
        pool.RemoveClient(&b);
        EXPECT_EQ(counters.alive.load(), 0);
    }
}

TEST_F(FrawlPoolTest, PausingKeepsCaptureRunningWhileASharerRuns) {
    ASSERT_EQ(Open(a), 0);
    ASSERT_EQ(Open(b), 0);
    ASSERT_TRUE(pool.Start(&a));
    ASSERT_TRUE(pool.Start(&b));
    pool.Pause(&a);
    EXPECT_EQ(counters.pauses.load(), 0);
    EXPECT_EQ(pool.GetState(&a), STATUS_PAUSED);
    pool.Pause(&b);
    EXPECT_EQ(counters.pauses.load(), 1);
    pool.RemoveClient(&a);
    pool.RemoveClient(&b);
}

TEST_F(FrawlPoolTest, DetachingTheLastChannelClosesAndDeletesTheCaptureObject) {
    ASSERT_EQ(Open(a), 0);
    ASSERT_EQ(Open(b), 0);
    pool.Start(&a);
    pool.Start(&b);
    pool.Detach(&a);
    EXPECT_EQ(counters.alive.load(), 1);
    EXPECT_EQ(pool.GetState(&a), STATUS_STOPPED);
    sources.back()->SetPicture(std::vector<uint8_t>(64 * 32 * 4));
    sources.back()->DeliverNow(0, 0, 63, 31, 1, 1);
    EXPECT_EQ(a.blocks.load(), 0);  // detached: no more blocks
    EXPECT_EQ(b.blocks.load(), 1);
    pool.Detach(&b);
    EXPECT_EQ(counters.alive.load(), 0);
}

TEST_F(FrawlPoolTest, APausedChannelGetsTheNextRefreshBlockItAskedForOnce) {
    ASSERT_EQ(Open(a), 0);
    pool.Start(&a);
    pool.Pause(&a);
    FakeCaptureSource* source = sources.back();
    source->SetPicture(std::vector<uint8_t>(64 * 32 * 4));
    source->DeliverNow(0, 0, 63, 31, 1, 1);  // ordinary block: skipped
    EXPECT_EQ(a.blocks.load(), 0);
    pool.RefreshScreen(&a);
    source->WaitIdle();                            // the fake's own thread delivered the refresh
    source->DeliverNow(0, 0, 63, 31, 1, 1, true);  // a second refresh: not asked for
    EXPECT_EQ(a.refreshBlocks.load(), 1);
    EXPECT_EQ(a.blocks.load(), 1);
    pool.RemoveClient(&a);
}

// Capture objects deliver on threads of their own, and more than one thread
// may deliver at the same time: each block reaches every running channel.
TEST_F(FrawlPoolTest, BlocksDeliveredFromSeveralThreadsAtOnceReachEveryChannel) {
    ASSERT_EQ(Open(a), 0);
    ASSERT_EQ(Open(b), 0);
    pool.Start(&a);
    pool.Start(&b);
    FakeCaptureSource* source = sources.back();
    source->SetPicture(std::vector<uint8_t>(64 * 32 * 4));
    constexpr int kThreads = 4, kBlocks = 2000;
    OnThreadsAtOnce(kThreads, [&] {
        for (int i = 0; i < kBlocks; ++i) {
            source->DeliverNow(0, 0, 63, 31, 1, 1);
        }
    });
    EXPECT_EQ(a.blocks.load(), kThreads * kBlocks);
    EXPECT_EQ(b.blocks.load(), kThreads * kBlocks);
    pool.RemoveClient(&a);
    pool.RemoveClient(&b);
}

// A refresh asked for while paused is handed over once, however many threads
// deliver refresh blocks at that moment (the source's own among them).
TEST_F(FrawlPoolTest, APausedChannelGetsOneRefreshWhenSeveralThreadsDeliverRefreshBlocks) {
    ASSERT_EQ(Open(a), 0);
    pool.Start(&a);
    pool.Pause(&a);
    FakeCaptureSource* source = sources.back();
    source->SetPicture(std::vector<uint8_t>(64 * 32 * 4));
    constexpr int kRounds = 50, kThreads = 4;
    for (int round = 1; round <= kRounds; ++round) {
        pool.RefreshScreen(&a);
        OnThreadsAtOnce(kThreads, [&] { source->DeliverNow(0, 0, 63, 31, 1, 1, true); });
        source->WaitIdle();
        ASSERT_EQ(a.refreshBlocks.load(), round);
    }
    EXPECT_EQ(a.blocks.load(), kRounds);
    pool.RemoveClient(&a);
}

TEST_F(FrawlPoolTest, OpenFailuresAreReported) {
    pool.SetCaptureFactory(nullptr);  // nothing can be created
    EXPECT_EQ(Open(a), FrawlPool::kNoScreenCapture);
    pool.SetImagePath(&a, u"/pictures/a.jpg");
    EXPECT_EQ(Open(a), FrawlPool::kNoPictureSource);
    EXPECT_FALSE(pool.Start(&a));
    pool.RemoveClient(&a);
}

// A setting that selects the capture object, changed while the channel is
// open, applies at its next Open: until then the channel stays with the
// capture object it opened, and Detach ends its deliveries and closes that
// object whatever the record says by then.
TEST_F(FrawlPoolTest, SettingsChangedWhileOpenApplyAtTheNextOpen) {
    struct Case {
        const char* name;
        std::function<void(FrawlPool&, const void*)> change;
    } cases[] = {
        {"rotation", [](FrawlPool& p, const void* c) { p.SetRotation(c, 1); }},
        {"bit count", [](FrawlPool& p, const void* c) { p.SetBitCount(c, 16); }},
        {"16-bit format", [](FrawlPool& p, const void* c) { p.Set16BitRGB(c, true); }},
        {"screen", [](FrawlPool& p, const void* c) { p.SetScreenCapture(c, 1); }},
        {"picture file", [](FrawlPool& p, const void* c) { p.SetImagePath(c, u"/p/a.jpg"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel channel;
        ASSERT_EQ(Open(channel), 0);
        ASSERT_TRUE(pool.Start(&channel));
        FakeCaptureSource* source = sources.back();
        source->SetPicture(std::vector<uint8_t>(64 * 32 * 4));
        c.change(pool, &channel);

        // Still the capture object it opened.
        const int refreshes = counters.refreshes.load();
        pool.RefreshScreen(&channel);
        EXPECT_EQ(counters.refreshes.load(), refreshes + 1);
        int width = 0, height = 0;
        pool.GetFrameBufSize(&channel, width, height);
        EXPECT_EQ(width, 64);
        const int pauses = counters.pauses.load();
        pool.Pause(&channel);
        EXPECT_EQ(counters.pauses.load(), pauses + 1);
        source->WaitIdle();

        pool.Detach(&channel);
        EXPECT_EQ(counters.alive.load(), 0) << "the capture object outlived the channel's detach";
        pool.RemoveClient(&channel);
    }
}

// A channel opened anew, with other settings, leaves the capture object it
// had: that one no longer delivers to it, and closes when nobody uses it.
TEST_F(FrawlPoolTest, OpeningWithOtherSettingsLeavesTheFormerCaptureObject) {
    ASSERT_EQ(Open(a), 0);
    ASSERT_TRUE(pool.Start(&a));
    ASSERT_EQ(Open(b), 0);  // opens the one they share anew
    ASSERT_TRUE(pool.Start(&b));
    FakeCaptureSource* former = sources.back();

    ASSERT_EQ(Open(a, 128, 64), 0);
    ASSERT_TRUE(pool.Start(&a));
    EXPECT_EQ(counters.alive.load(), 2);
    former->SetPicture(std::vector<uint8_t>(64 * 32 * 4));
    former->DeliverNow(0, 0, 63, 31, 1, 1);
    EXPECT_EQ(a.blocks.load(), 0);
    EXPECT_EQ(b.blocks.load(), 1);

    pool.Detach(&b);
    EXPECT_EQ(counters.alive.load(), 1);  // the former one went with its last channel
    ASSERT_EQ(Open(a, 32, 16), 0);
    EXPECT_EQ(counters.alive.load(), 1);
    pool.RemoveClient(&a);
    pool.RemoveClient(&b);
    EXPECT_EQ(counters.alive.load(), 0);
}

// An Open that fails leaves the channel subscribed to nothing: a capture
// object that another channel opens later with the same settings does not
// deliver to it, whatever it opened since.
TEST_F(FrawlPoolTest, AFailedOpenLeavesNoSubscription) {
    pool.SetCaptureFactory([this](const CaptureClientRecord& record) {
        auto source = std::make_unique<FakeCaptureSource>(counters);
        if (record.rotation == 1 && counters.opens.load() == 0) {
            source->FailOpen(-3);
        }
        sources.push_back(source.get());
        return source;
    });
    pool.SetRotation(&a, 1);
    EXPECT_EQ(Open(a), -3);
    pool.SetRotation(&a, 0);
    ASSERT_EQ(Open(a), 0);
    ASSERT_TRUE(pool.Start(&a));

    pool.SetRotation(&b, 1);
    ASSERT_EQ(Open(b), 0);
    ASSERT_TRUE(pool.Start(&b));
    FakeCaptureSource* source = sources.back();
    source->SetPicture(std::vector<uint8_t>(64 * 32 * 4));
    source->DeliverNow(0, 0, 63, 31, 1, 1);
    EXPECT_EQ(b.blocks.load(), 1);
    EXPECT_EQ(a.blocks.load(), 0) << "a block of another capture object reached the channel";
    pool.RemoveClient(&a);
    pool.RemoveClient(&b);
    EXPECT_EQ(counters.alive.load(), 0);
}

namespace {

// A channel stand-in that reads every pixel of each block, as a coder does,
// and counts the blocks that reach it after its Detach returned.
struct ReadingChannel {
    std::atomic<bool> detached{false};
    std::atomic<int> blocks{0};
    std::atomic<int> late{0};
    std::atomic<uint32_t> sum{0};
    static unsigned long OnBlock(IMAGE_BLOCK* block, void* context) {
        auto* self = static_cast<ReadingChannel*>(context);
        if (self->detached.load()) {
            ++self->late;
        }
        const size_t bytes = static_cast<size_t>(ColorFormatBits(block->sourceFormat) / 8);
        uint32_t sum = 0;
        for (int y = block->y1; y <= block->y2 && block->pBits; ++y) {
            const uint8_t* row = block->pBits + size_t(y) * block->stride + block->x1 * bytes;
            for (size_t i = 0; i < block->width * bytes; ++i) {
                sum += row[i];
            }
        }
        self->sum += sum;
        ++self->blocks;
        return 0;
    }
};

}  // namespace

// Channels that share a capture object detach while it delivers: from its
// own thread (frames with new pictures, converted to 16 bits as it goes) and
// from another thread at once, while the picture is replaced. Every block a
// channel reads is whole until its callback returns, and none reaches a
// channel after its Detach returned.
TEST_F(FrawlPoolTest, ChannelsDetachWhileTheirCaptureObjectDelivers) {
    constexpr int kRounds = 100;
    const std::vector<FakeCaptureSource::Rect> frame = {{0, 0, 63, 15}, {0, 16, 63, 31}};
    for (int round = 0; round < kRounds; ++round) {
        ReadingChannel first, second;
        for (ReadingChannel* c : {&first, &second}) {
            pool.SetBitCount(c, 16);
            ASSERT_EQ(pool.Open(c, &ReadingChannel::OnBlock, c, 64, 32), 0);
            ASSERT_TRUE(pool.Start(c));
        }
        FakeCaptureSource* source = sources.back();
        source->SetPicture(std::vector<uint8_t>(64 * 32 * 4, 1));
        std::atomic<bool> stop{false};
        std::thread other([&] {
            for (uint8_t i = 0; !stop.load(); ++i) {
                source->QueueFrame(frame, std::vector<uint8_t>(64 * 32 * 4, i));
                source->DeliverNow(0, 0, 63, 31, 1, 1);
            }
        });
        while (first.blocks.load() < round % 5) {
            std::this_thread::yield();
        }
        source->SetPicture(std::vector<uint8_t>(64 * 32 * 4, 2));
        pool.Detach(&first);
        first.detached = true;
        stop = true;
        other.join();
        // The capture thread still works through the queued frames.
        pool.Detach(&second);
        second.detached = true;
        EXPECT_EQ(counters.alive.load(), 0);
        EXPECT_EQ(first.late.load() + second.late.load(), 0);
        pool.RemoveClient(&first);
        pool.RemoveClient(&second);
    }
}
