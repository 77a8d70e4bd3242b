// H.264 channels on one capture share one encoder: every receiver gets the
// same access units, which decode to the pictures a channel alone sends,
// and a receiver that falls behind neither holds the others back nor gets a
// picture that refers to one it missed: after the drops its first picture
// is an IDR picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tests/receiver/image/BlockDecoder.h"
#include "tests/receiver/image/ImageReceiver.h"
#include "tests/vrxclientsdk/VRXClient/fake_capture_source.h"
#include "tests/vrxclientsdk/VRXClient/test_picture.h"
#include "vrxclientsdk/VRXClient/ProcessGlobals.h"
#include "vrxclientsdk/VRXClient/capture/FrawlPool.h"
#include "vrxclientsdk/VRXClient/imagechannel/IBClient.h"

namespace {

constexpr int kGroupW = 320, kGroupH = 240;
constexpr int kGroupWaitMs = 30000;  // a bound for events, never waited out when all is well
constexpr int kGroupScriptFrames = 12;

using GroupRects = std::vector<FakeCaptureSource::Rect>;

// A receiver and an H.264 channel that sends it the capture; the channel
// ends first, and the receiver must have taken every message.
struct GroupChannel {
    GroupChannel() {
        receiver::ImageReceiver::Options options;
        options.width = kGroupW;
        options.height = kGroupH;
        options.keepPayloads = true;
        rx = std::make_unique<receiver::ImageReceiver>(options);
        EXPECT_TRUE(rx->Start());
        client = std::make_unique<IBClient>(ProcessGlobals::Get().Encoders());
        client->SetWaitHandshake(true);
        EXPECT_EQ(client->OpenConnect("127.0.0.1", {rx->Port()}), 0);
        client->SetKeyFrameInterval(0);  // key frames only when asked for
        EXPECT_EQ(client->Start(kGroupW, kGroupH, 32, 0, 7, false, 1.0f, true, 0, 0), 0)
            << client->GetErrorMessage();
    }
    ~GroupChannel() {
        client.reset();
        EXPECT_EQ(rx->Error(), "") << "the receiver's strict parser refused a message";
    }
    GroupChannel(const GroupChannel&) = delete;
    GroupChannel& operator=(const GroupChannel&) = delete;

    std::unique_ptr<receiver::ImageReceiver> rx;
    std::unique_ptr<IBClient> client;
};

class H264GroupTest : public testing::Test {
protected:
    using Channel = GroupChannel;

    void SetUp() override {
        pool = FrawlPool::Acquire();
        pool->SetCaptureFactory([this](const CaptureClientRecord& record) {
            return MakeFakeCapture(record, counters, kGroupW, kGroupH,
                                   MakeTestPicture(kGroupW, kGroupH), &source);
        });
    }
    void TearDown() override {
        channels.clear();
        FrawlPool::Release();
    }

    Channel& StartChannel() { return channels.emplace_back(); }

    // Waits for messages of `rx` until `done` holds; false after kGroupWaitMs or an error.
    template <typename Pred>
    static bool Eventually(receiver::ImageReceiver& rx, Pred done) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kGroupWaitMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until || !rx.Error().empty()) {
                return false;
            }
            rx.WaitForMessages(rx.MessageCount() + 1, 50);
        }
        return true;
    }

    // The messages of `rx` in order: R/r a refresh, F/f a frame, capital when IDR.
    static std::string Kinds(receiver::ImageReceiver& rx) {
        std::string kinds;
        for (const auto& m : rx.Messages()) {
            const bool frame = m.header.et == FakeCaptureSource::kFrameEt;
            kinds += frame ? (m.keyFrame ? 'F' : 'f') : (m.keyFrame ? 'R' : 'r');
        }
        return kinds;
    }

    static size_t CountFrames(receiver::ImageReceiver& rx) {
        size_t n = 0;
        for (const auto& m : rx.Messages()) {
            n += m.header.et == FakeCaptureSource::kFrameEt;
        }
        return n;
    }

    // The script: new pictures, delivered whole or only where they changed.
    // Returns what a receiver should show after each frame. With `inStep`,
    // each frame waits until every receiver has the one before. With
    // `twoAreas`, every frame changes in two places (two blocks a frame).
    std::vector<receiver::Canvas> PlayScript(bool inStep, bool twoAreas = false) {
        receiver::Canvas truth(kGroupW, kGroupH);
        const std::vector<uint8_t> start = MakeTestPicture(kGroupW, kGroupH);
        truth.Put(0, 0, kGroupW, kGroupH, start.data(), kGroupW * 4);
        std::vector<receiver::Canvas> shown;
        bool stepping = true;
        for (int f = 0; f < kGroupScriptFrames; ++f) {
            const std::vector<uint8_t> picture = MakeTestPicture(kGroupW, kGroupH, 10 + f);
            GroupRects rects;
            switch (twoAreas ? 2 : f % 3) {
                case 0:
                    rects = {{0, 0, kGroupW - 1, kGroupH - 1}};
                    break;
                case 1:
                    rects = {{16, 8, 95, 71}};
                    break;
                default:
                    rects = {{3, 101, 60, 130}, {200, 17, 301, 222}};
                    break;
            }
            for (const auto& r : rects) {
                const uint8_t* from = &picture[(static_cast<size_t>(r.y1) * kGroupW + r.x1) * 4];
                truth.Put(r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1, from, kGroupW * 4);
            }
            for (Channel& ch : channels) {
                if (inStep && stepping && !Eventually(*ch.rx, [&] {
                        return CountFrames(*ch.rx) >= static_cast<size_t>(f);
                    })) {
                    ADD_FAILURE() << "frame " << f - 1 << " did not come " << ch.rx->Error();
                    stepping = false;  // the rest without waiting
                }
            }
            source->QueueFrame(rects, picture);
            shown.push_back(truth);
        }
        return shown;
    }

    // Decodes every message of `rx` in order from the first; returns the
    // PSNR of the picture after each frame of the script against `shown`.
    static std::vector<double> FramePsnrs(receiver::ImageReceiver& rx,
                                          const std::vector<receiver::Canvas>& shown,
                                          std::vector<std::string>* payloads) {
        auto decoder = receiver::BlockDecoder::CreateH264();
        receiver::Canvas canvas(kGroupW, kGroupH);
        std::vector<double> psnrs;
        for (const auto& m : rx.Messages()) {
            bool key = false;
            EXPECT_EQ(decoder->Decode(m.header, reinterpret_cast<const uint8_t*>(m.payload.data()),
                                      canvas, &key),
                      "");
            if (m.header.et == FakeCaptureSource::kFrameEt && psnrs.size() < shown.size()) {
                psnrs.push_back(
                    receiver::Psnr(canvas, 0, 0, shown[psnrs.size()], 0, 0, kGroupW, kGroupH));
                payloads->push_back(m.payload);
            }
        }
        return psnrs;
    }

    FakeCaptureSource::Counters counters;
    std::shared_ptr<FakeCaptureSource> source;
    FrawlPool* pool = nullptr;
    std::deque<Channel> channels;  // references stay valid as channels are added
};

}  // namespace

// The script's pictures as one channel alone shows them, then as each of
// three channels on the capture does: every receiver gets the same access
// units, one per frame, and each decoded picture is as close to the frame
// as the lone channel's (the encoder's rate control depends on what it
// coded before the script, so bytes may differ from the lone channel's).
TEST_F(H264GroupTest, EveryReceiverShowsThePicturesOfAChannelAlone) {
    std::vector<std::vector<double>> psnrs;
    std::vector<std::vector<std::string>> payloads;
    for (const size_t count : {size_t{1}, size_t{3}}) {
        SCOPED_TRACE(testing::Message() << count << " channels");
        for (size_t i = 0; i < count; ++i) {
            StartChannel();
        }
        for (Channel& ch : channels) {
            ASSERT_TRUE(ch.rx->WaitForMessages(3, kGroupWaitMs)) << ch.rx->Error();
        }
        source->WaitIdle();
        // In step: a channel is never behind here, whatever the load.
        const std::vector<receiver::Canvas> shown = PlayScript(true);
        source->WaitIdle();
        for (Channel& ch : channels) {
            const bool all =
                Eventually(*ch.rx, [&] { return CountFrames(*ch.rx) >= kGroupScriptFrames; });
            if (!all || CountFrames(*ch.rx) != size_t{kGroupScriptFrames}) {
                for (Channel& other : channels) {
                    std::string kinds;
                    for (const auto& m : other.rx->Messages()) {
                        kinds += m.header.et == FakeCaptureSource::kFrameEt
                                     ? (m.keyFrame ? 'K' : 'f')
                                     : (m.keyFrame ? 'R' : 'r');
                    }
                    ADD_FAILURE() << "dropped " << other.client->GetDroppedPictures() << " "
                                  << kinds;
                }
            }
            ASSERT_TRUE(all) << ch.rx->Error();
            payloads.emplace_back();
            psnrs.push_back(FramePsnrs(*ch.rx, shown, &payloads.back()));
            EXPECT_EQ(CountFrames(*ch.rx), size_t{kGroupScriptFrames}) << "one picture per frame";
            EXPECT_EQ(ch.client->GetDroppedPictures(), 0u);
        }
        channels.clear();
    }
    ASSERT_EQ(psnrs.size(), 4u);
    const std::vector<double>& alone = psnrs[0];
    ASSERT_EQ(alone.size(), size_t{kGroupScriptFrames});
    for (size_t c = 1; c < psnrs.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "channel " << c - 1 << " of three");
        EXPECT_TRUE(payloads[c] == payloads[1]) << "the same access units for every receiver";
        ASSERT_EQ(psnrs[c].size(), alone.size());
        for (size_t f = 0; f < alone.size(); ++f) {
            // Calibrated: the lone channel's frames measured 36-48 dB; a
            // picture missed or coded twice costs 10 dB and more.
            EXPECT_GE(alone[f], 30.0) << "frame " << f;
            EXPECT_GE(psnrs[c][f], alone[f] - 1.0) << "frame " << f;
        }
    }
}

// A receiver holds its acknowledgements: its channel waits for the window
// while the other channel goes on, drops the pictures it could not queue,
// and once acknowledged again asks for a key frame. Everything it sent is
// what the other receiver got, in order; after each gap an IDR picture.
// Every frame comes in two blocks: a picture is paced as a whole although
// its message carries the frame's first fragment number.
TEST_F(H264GroupTest, AReceiverBehindRejoinsWithAKeyFrameAndHoldsNobodyBack) {
    Channel& fast = StartChannel();
    ASSERT_TRUE(fast.rx->WaitForMessages(3, kGroupWaitMs)) << fast.rx->Error();
    Channel& slow = StartChannel();
    slow.rx->SetAckMode(receiver::ImageReceiver::AckMode::kManual);
    slow.client->SetAckWaitStepForTest(1000);  // a window wait would take minutes
    slow.client->SetAckWindow(1);              // each picture waits for its acknowledgement
    ASSERT_TRUE(slow.rx->WaitForMessages(3, kGroupWaitMs)) << slow.rx->Error();
    slow.rx->ReleaseAcks(1);  // from now on the window counts
    ASSERT_TRUE(slow.client->GetState() == 1);
    source->WaitIdle();

    const std::vector<receiver::Canvas> shown = PlayScript(false, true);
    // All frames reach the fast receiver while the slow one still withholds.
    ASSERT_TRUE(Eventually(*fast.rx, [&] { return CountFrames(*fast.rx) >= kGroupScriptFrames; }))
        << fast.rx->Error();
    EXPECT_GT(slow.client->GetDroppedPictures(), 0u) << Kinds(*slow.rx) << " / " << Kinds(*fast.rx);
    EXPECT_LT(CountFrames(*slow.rx), size_t{kGroupScriptFrames});

    slow.rx->SetAckMode(receiver::ImageReceiver::AckMode::kImmediate);
    slow.rx->ReleaseAcks(slow.rx->WithheldAcks());
    // It catches up: its last picture is the fast one's last, a key frame.
    ASSERT_TRUE(Eventually(*slow.rx, [&] {
        const auto s = slow.rx->Messages(), f = fast.rx->Messages();
        return !s.empty() && s.back().keyFrame && s.back().payload == f.back().payload;
    })) << slow.rx->Error();
    EXPECT_EQ(fast.client->GetDroppedPictures(), 0u);

    const auto slowGot = slow.rx->Messages(), fastGot = fast.rx->Messages();
    // Matched from the end: refreshes of an unchanged picture repeat their bytes.
    std::vector<size_t> at(slowGot.size());
    size_t next = fastGot.size();
    for (size_t j = slowGot.size(); j-- > 0;) {
        size_t k = next;
        while (k > 0 && fastGot[k - 1].payload != slowGot[j].payload) {
            --k;
        }
        ASSERT_GT(k, 0u) << "serial " << slowGot[j].header.serial
                         << " is no picture the group coded, or out of order";
        at[j] = k - 1;
        next = k - 1;
    }
    size_t gaps = 0;
    for (size_t j = 0; j < slowGot.size(); ++j) {
        if (j == 0 || at[j] != at[j - 1] + 1) {
            EXPECT_TRUE(slowGot[j].keyFrame)
                << "serial " << slowGot[j].header.serial << " follows a gap";
            gaps += j == 0 ? 0 : 1;
        }
    }
    EXPECT_GE(gaps, 1u);
    // The whole stream decodes from its start to the last picture.
    std::vector<std::string> unused;
    const std::vector<double> fastPsnr = FramePsnrs(*fast.rx, shown, &unused);
    ASSERT_EQ(fastPsnr.size(), size_t{kGroupScriptFrames});
    EXPECT_GE(fastPsnr.back(), 30.0);
    auto decoder = receiver::BlockDecoder::CreateH264();
    receiver::Canvas canvas(kGroupW, kGroupH);
    for (const auto& m : slowGot) {
        bool key = false;
        EXPECT_EQ(decoder->Decode(m.header, reinterpret_cast<const uint8_t*>(m.payload.data()),
                                  canvas, &key),
                  "");
    }
    EXPECT_GE(receiver::Psnr(canvas, 0, 0, shown.back(), 0, 0, kGroupW, kGroupH), 30.0);
}

// A channel whose quality changes while it runs leaves the group for one of
// its new quality at the next picture: from there on its pictures come from
// a new encoder, starting at a key frame, while the other channel's stream
// goes on undisturbed. (The picture of the change may also reach it from the
// former group, when that group coded it before the channel moved.)
TEST_F(H264GroupTest, AChannelWhoseQualityChangesGoesOnInAGroupOfItsOwn) {
    Channel& stays = StartChannel();
    Channel& moves = StartChannel();
    for (Channel* ch : {&stays, &moves}) {
        ASSERT_TRUE(ch->rx->WaitForMessages(3, kGroupWaitMs)) << ch->rx->Error();
    }
    source->WaitIdle();
    moves.client->SetJpegQuality(40);
    const std::vector<receiver::Canvas> shown = PlayScript(false);
    ASSERT_TRUE(Eventually(*stays.rx, [&] { return CountFrames(*stays.rx) >= kGroupScriptFrames; }))
        << stays.rx->Error();
    const std::string last = stays.rx->Messages().back().payload;
    std::vector<std::string> stayed, unused;
    const std::vector<double> stayedPsnr = FramePsnrs(*stays.rx, shown, &stayed);
    ASSERT_EQ(stayed.size(), size_t{kGroupScriptFrames});
    EXPECT_EQ(CountFrames(*stays.rx), size_t{kGroupScriptFrames});
    for (const auto& m : stays.rx->Messages()) {
        EXPECT_TRUE(!m.keyFrame || m.header.et != FakeCaptureSource::kFrameEt)
            << "serial " << m.header.serial << ": the former group needs no key frame";
    }
    EXPECT_GE(stayedPsnr.back(), 30.0);

    // The moved channel: its frames after the first are its new encoder's.
    ASSERT_TRUE(Eventually(*moves.rx, [&] {
        const auto m = moves.rx->Messages();
        return CountFrames(*moves.rx) >= kGroupScriptFrames && m.back().payload != last;
    })) << moves.rx->Error();
    size_t own = 0, ownBytes = 0, stayedBytes = 0;
    bool first = true;
    for (const auto& m : moves.rx->Messages()) {
        if (m.header.et != FakeCaptureSource::kFrameEt) {
            continue;
        }
        const bool shared = std::find(stayed.begin(), stayed.end(), m.payload) != stayed.end();
        if (shared) {
            EXPECT_TRUE(first) << "serial " << m.header.serial << " came from the former group";
            first = false;
            continue;
        }
        if (own == 0) {
            EXPECT_TRUE(m.keyFrame) << "the new group starts with a key frame";
        }
        ++own;
        ownBytes += m.payload.size();
        first = false;
    }
    EXPECT_GE(own, size_t{kGroupScriptFrames - 1});
    for (size_t f = stayed.size() - own; f < stayed.size(); ++f) {
        stayedBytes += stayed[f].size();
    }
    EXPECT_LT(ownBytes, stayedBytes) << "quality 40 takes fewer bytes than 85";
    receiver::Canvas canvas(kGroupW, kGroupH);
    auto decoder = receiver::BlockDecoder::CreateH264();
    for (const auto& m : moves.rx->Messages()) {
        bool key = false;
        EXPECT_EQ(decoder->Decode(m.header, reinterpret_cast<const uint8_t*>(m.payload.data()),
                                  canvas, &key),
                  "");
    }
    const double movedPsnr = receiver::Psnr(canvas, 0, 0, shown.back(), 0, 0, kGroupW, kGroupH);
    EXPECT_GE(movedPsnr, 20.0);
    EXPECT_LT(movedPsnr, stayedPsnr.back());
    EXPECT_EQ(stays.client->GetDroppedPictures() + moves.client->GetDroppedPictures(), 0u);
}

// A paused channel of a group takes none of the group's pictures but the
// refresh it asked for, an IDR picture, while the running one gets them all.
TEST_F(H264GroupTest, APausedChannelTakesOnlyTheRefreshItAskedFor) {
    Channel& runs = StartChannel();
    Channel& paused = StartChannel();
    for (Channel* ch : {&runs, &paused}) {
        ASSERT_TRUE(ch->rx->WaitForMessages(3, kGroupWaitMs)) << ch->rx->Error();
    }
    source->WaitIdle();
    paused.client->Pause();
    ASSERT_EQ(paused.client->GetState(), 2);
    const size_t before = paused.rx->MessageCount();
    PlayScript(false);
    ASSERT_TRUE(Eventually(*runs.rx, [&] { return CountFrames(*runs.rx) >= kGroupScriptFrames; }))
        << runs.rx->Error();
    paused.client->RefreshScreenImage();
    ASSERT_TRUE(paused.rx->WaitForMessages(before + 1, kGroupWaitMs)) << paused.rx->Error();
    source->WaitIdle();
    const auto messages = paused.rx->Messages();
    for (size_t i = before; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].header.et, FakeCaptureSource::kRefreshEt) << Kinds(*paused.rx);
        EXPECT_TRUE(messages[i].keyFrame);
    }
    EXPECT_EQ(CountFrames(*runs.rx), size_t{kGroupScriptFrames});
}
