// Several image channels on one capture: a rectangle of a frame is coded
// once per coding and quality and its bytes go to every channel that sends
// it. Each receiver must get exactly the pictures that a channel of its own
// quality codes when it is alone on the capture.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynload.h"
#include "tests/receiver/image/ImageReceiver.h"
#include "tests/vrxclientsdk/VRXClient/fake_capture_source.h"
#include "tests/vrxclientsdk/VRXClient/test_picture.h"
#include "vrxclientsdk/VRXClient/ProcessGlobals.h"
#include "vrxclientsdk/VRXClient/capture/FrawlPool.h"
#include "vrxclientsdk/VRXClient/imagechannel/EncoderModuleSource.h"
#include "vrxclientsdk/VRXClient/imagechannel/IBClient.h"

namespace {

// Large enough for every quality rule: a block above 345600 pixels is coded
// at the channel's quality, a middle one at least at 80, a small one at 100.
constexpr int kSharedW = 800, kSharedH = 600;
constexpr int kSharedWaitMs = 30000;  // a bound for events, never waited out when all is well

using SharedRects = std::vector<FakeCaptureSource::Rect>;

// The frames after the first whole ones: blocks of every quality rule.
const std::vector<SharedRects>& SharedChangedFrames() {
    static const std::vector<SharedRects> frames = {
        {{0, 0, 63, 31}},                            // small
        {{100, 100, 419, 339}, {10, 500, 40, 530}},  // middle and small
        {{0, 0, 639, 559}},                          // large
        {{0, 0, kSharedW - 1, 99}, {200, 300, 500, 360}, {700, 580, 799, 599}},
        {{16, 16, 79, 47}, {160, 400, 223, 431}},  // two blocks of one size and quality
    };
    return frames;
}

size_t SharedChangedBlocks() {
    size_t n = 0;
    for (const SharedRects& f : SharedChangedFrames()) {
        n += f.size();
    }
    return n;
}

class SharedCodesTest : public testing::Test {
protected:
    struct Channel {
        std::unique_ptr<receiver::ImageReceiver> rx;
        std::unique_ptr<IBClient> client;
    };

    void SetUp() override {
        pool = FrawlPool::Acquire();
        pool->SetCaptureFactory([this](const CaptureClientRecord&) {
            auto fake = std::make_shared<FakeCaptureSource>(counters, kSharedW, kSharedH);
            fake->SetPicture(MakeTestPicture(kSharedW, kSharedH));
            source = fake;
            return std::make_unique<SharedCaptureSource>(fake);
        });
    }
    void TearDown() override { FrawlPool::Release(); }

    // Starts one JPEG channel per quality on the same capture, plays the
    // script and returns the coded bytes of the changed frames' messages,
    // one list per channel, in the order each receiver got them.
    std::vector<std::vector<std::string>> Run(const std::vector<int>& qualities,
                                              uint64_t* sharedCodings,
                                              EncoderModuleSource* modules = nullptr) {
        std::vector<Channel> channels(qualities.size());
        for (size_t i = 0; i < qualities.size(); ++i) {
            receiver::ImageReceiver::Options options;
            options.width = kSharedW;
            options.height = kSharedH;
            options.keepPayloads = true;
            channels[i].rx = std::make_unique<receiver::ImageReceiver>(options);
            EXPECT_TRUE(channels[i].rx->Start());
            channels[i].client =
                std::make_unique<IBClient>(modules ? *modules : ProcessGlobals::Get().Encoders());
            IBClient& c = *channels[i].client;
            c.SetWaitHandshake(true);
            EXPECT_EQ(c.OpenConnect("127.0.0.1", {channels[i].rx->Port()}), 0);
            c.SetJpegQuality(qualities[i]);
            c.SetDirtyRectRefresh(false);  // no timed quality-100 passes
            EXPECT_EQ(c.Start(kSharedW, kSharedH, 32, 0, 4, false, 1.0f, true, 0, 0), 0)
                << c.GetErrorMessage();
        }
        for (Channel& ch : channels) {
            EXPECT_TRUE(ch.rx->WaitForMessages(3, kSharedWaitMs)) << ch.rx->Error();
        }
        source->WaitIdle();
        // Whole frames until every channel sends blocks at their own size.
        for (int frame = 0; frame < 6; ++frame) {
            source->QueueFrame({{0, 0, kSharedW - 1, kSharedH - 1}});
        }
        int phase = 1;
        for (const SharedRects& rects : SharedChangedFrames()) {
            source->QueueFrame(rects, MakeTestPicture(kSharedW, kSharedH, phase++));
        }
        source->WaitIdle();

        std::vector<std::vector<std::string>> coded;
        for (Channel& ch : channels) {
            // 6 whole frames, then the changed blocks, all with the frame stamp.
            const size_t want = 6 + SharedChangedBlocks();
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kSharedWaitMs);
            std::vector<std::string> frames;
            for (;;) {
                frames.clear();
                for (const auto& m : ch.rx->Messages()) {
                    if (m.header.et == FakeCaptureSource::kFrameEt) {
                        frames.push_back(m.payload);
                    }
                }
                if (frames.size() >= want || std::chrono::steady_clock::now() > until ||
                    !ch.rx->Error().empty()) {
                    break;
                }
                ch.rx->WaitForMessages(ch.rx->MessageCount() + 1, 50);
            }
            EXPECT_EQ(frames.size(), want) << ch.rx->Error();
            if (frames.size() >= SharedChangedBlocks()) {
                frames.erase(frames.begin(),
                             frames.end() - static_cast<long>(SharedChangedBlocks()));
            }
            coded.push_back(frames);
        }
        *sharedCodings = 0;
        for (Channel& ch : channels) {
            *sharedCodings += ch.client->GetSharedCodings();
            ch.client.reset();
            EXPECT_EQ(ch.rx->Error(), "");
        }
        return coded;
    }

    FakeCaptureSource::Counters counters;
    std::shared_ptr<FakeCaptureSource> source;
    FrawlPool* pool = nullptr;
};

}  // namespace

TEST_F(SharedCodesTest, EveryReceiverGetsThePicturesOfAChannelAloneAtItsQuality) {
    uint64_t shared = 0;
    const std::vector<std::string> alone85 = Run({85}, &shared)[0];
    EXPECT_EQ(shared, 0u);
    const std::vector<std::string> alone60 = Run({60}, &shared)[0];
    ASSERT_EQ(alone85.size(), SharedChangedBlocks());
    ASSERT_NE(alone85, alone60) << "the qualities must give different pictures";

    struct Case {
        std::vector<int> qualities;
    } cases[] = {{{85, 85}}, {{85, 60}}, {{60, 85, 60, 85}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qualities.size() << " channels, first at "
                                        << c.qualities[0] << ", second at " << c.qualities[1]);
        const std::vector<std::vector<std::string>> got = Run(c.qualities, &shared);
        ASSERT_EQ(got.size(), c.qualities.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "channel " << i);
            EXPECT_TRUE(got[i] == (c.qualities[i] == 85 ? alone85 : alone60));
        }
        // Channels after the first of each quality coded nothing themselves
        // (small blocks are coded at 100 whatever the quality: shared by all).
        EXPECT_GT(shared, 0u);
    }
}

// A module without the stride entry codes each block from a packed copy of
// the channel's own: such copies are never shared, and two blocks of one
// size copied to the same place one after another stay two pictures.
TEST_F(SharedCodesTest, BlocksCodedFromACopyAreTheChannelsOwn) {
    struct StrideLessModules : EncoderModuleSource {
        std::unique_ptr<platform::DynamicLibrary> jpeg =
            platform::DynamicLibrary::Load("PexloWithoutStride");
        platform::DynamicLibrary* Jpeg() const override { return jpeg.get(); }
        platform::DynamicLibrary* H264() const override { return nullptr; }
        platform::DynamicLibrary* LoadH264Again() override { return nullptr; }
    };
    static StrideLessModules strideLess;  // outlives every channel
    ASSERT_NE(strideLess.jpeg, nullptr);
    uint64_t shared = 0;
    const std::vector<std::string> alone = Run({85}, &shared, &strideLess)[0];
    ASSERT_EQ(alone.size(), SharedChangedBlocks());
    const std::vector<std::vector<std::string>> got = Run({85, 85}, &shared, &strideLess);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0] == alone);
    EXPECT_TRUE(got[1] == alone);
}
