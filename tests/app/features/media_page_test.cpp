// The media page against the receiver simulator: a real clip made by ffmpeg
// is played on the checked receiver, which fetches it from the sender's own
// web server; pause, mute, volume, seek, repeat and stop reach it as
// requests, and the one-second tick moves the position and the time shown.
// The page runs on the headless window layer with a fake clock; its controls'
// notices are sent to it as the controls send them.
#include "app/features/media_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/features/client_rows.h"
#include "app/features/media_playback.h"
#include "platform/controls/button.h"
#include "platform/controls/control_notices.h"
#include "platform/controls/edit.h"
#include "platform/controls/trackbar.h"
#include "platform/fake_clock.h"
#include "platform/media_bind_address.h"
#include "platform/window/headless_backend.h"
#include "platform/window/window_manager.h"
#include "tests/app/features/fake_feature_host.h"
#include "tests/receiver/command/CommandWire.h"
#include "tests/receiver/media/MediaFetcher.h"
#include "tests/support/TempDir.h"
#include "tests/vrxclientsdk/VRXClient/facade_test_env.h"
#include "tests/vrxclientsdk/VRXClient/media/media_test_env.h"
#include "vrxclientsdk/VRPClient/CmdCodes.h"
#include "vrxclientsdk/VRXClient/media/VideoPorts.h"

namespace mediapagetest {

using pemuapp::MediaPage;
using pemuapp::MediaStream;
namespace mediawire = receiver_sim::wire;

constexpr const char* kMediaReceiver = "127.0.0.2";
// This sets both the length that ffmpeg cuts the clip to and the PlayTime that ClipFacts reports.
// The page's total is therefore 0:03, and every slider number below is a fraction of these 3
// seconds.
constexpr int kClipSeconds = 3;

// What the media library would say of the clip ffmpeg made.
class ClipFacts final : public pemuapp::MediaFacts {
public:
    bool Open(const std::string&) override { return true; }
    // Get answers just three keys and gives an empty string for any other. The codecs match
    // SetUp's -c:v mpeg1video and -c:a mp2, and PlayTime is in milliseconds: 3 × 1000 = 3000.
    std::string Get(MediaStream stream, const std::string& key) override {
        if (stream == MediaStream::kVideo && key == "Codec") {
            return "MPEG-1V";
        }
        if (stream == MediaStream::kGeneral && key == "Audio_Codec_List") {
            return "MPEG-1 Audio layer 2";
        }
        if (stream == MediaStream::kGeneral && key == "PlayTime") {
            return std::to_string(kClipSeconds * 1000);
        }
        return {};
    }
};

// The file is read in binary mode so the bytes compare exactly with what the receiver fetched. A
// path that cannot be opened yields an empty string, which SetUp's size check then rejects.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MediaPageTest : public testing::Test {
protected:
    void SetUp() override {
        clip = dir.File("clip.mpg");
        // The input is a lavfi test pattern at 160x120 and 25 frames per second plus a 440 Hz sine
        // tone, both cut to kClipSeconds by -t. -nostdin keeps ffmpeg off the test's stdin, -y
        // overwrites a leftover file, and the path is single-quoted for the shell.
        const std::string make =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=25 "
            "-f lavfi -i sine=frequency=440 -t " +
            std::to_string(kClipSeconds) + " -c:v mpeg1video -c:a mp2 -y '" + clip + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        bytes = ReadAll(clip);
        ASSERT_GT(bytes.size(), 1000u);

        // The window manager runs on the fake clock, so the page's one-second tick fires only when
        // Advance moves that clock and pumps.
        auto backend = std::make_unique<platform::HeadlessBackend>(platform::Rect{0, 0, 1024, 768});
        wm = platform::WindowManager::Create(std::move(backend), &clock);
        ASSERT_NE(wm, nullptr);

        VRXClient::ResetVideoPortFoundForTest();
        ::setenv(platform::kMediaBindAddressVariable, "127.0.0.1", 1);
        // The config gives the receiver a free video port and the duration and progress bits. It
        // also sets a volume range of 0 to 100 starting at 50; the test later sends 40 inside that
        // range.
        receiver = std::make_unique<facadetest::SimReceiver>(
            kMediaReceiver, 0x0130, [](receiver_sim::CommandConfig& config) {
                config.record.videoPort = mediatest::FreePort();
                config.capabilities.fbf = 0x04 | 0x02;  // duration and progress
                config.capabilities.maxVolume = 100;
                config.capabilities.currentVolume = 50;
            });
        client = std::make_unique<facadetest::TestClient>();
        ASSERT_EQ(facadetest::Discover(*client, {{kMediaReceiver, receiver->sim->Port()}}), 0);
        ASSERT_EQ(client->Login(facadetest::Ip(kMediaReceiver), "user", "6049"), 0)
            << client->GetErrorMessage();
        host.client = client.get();
        // The row list is a function, not a snapshot. Each call returns one receiver, "Hall 9",
        // holding the fixture's current client pointer.
        rows = std::make_unique<pemuapp::ClientRows>([this] {
            return std::vector<pemuapp::ClientRows::Receiver>{{"Hall 9", client.get()}};
        });
        // The host fills both of the first two roles. The factory makes a fresh ClipFacts each
        // time a probe is wanted, so no probe state carries over from one file to the next.
        media = std::make_unique<pemuapp::MediaPlayback>(
            host, host, *rows, [] { return std::make_unique<ClipFacts>(); });
        page = std::make_unique<MediaPage>(*wm, *media, *rows);
        ASSERT_TRUE(page->Show({}));
        // Frames sent while the page was being shown are dropped, so Payloads and PlayUrl count
        // only what the test's own clicks and notices cause.
        receiver->sim->ClearFrames();
    }
    // The page is destroyed first, before the client it drives and the window manager it lives in.
    // The simulator's error list is read after the client is gone, so whatever the client sent on
    // closing is checked too.
    void TearDown() override {
        page.reset();
        client.reset();
        if (receiver) {
            EXPECT_TRUE(receiver->sim->Errors().empty());
        }
        wm.reset();
        ::unsetenv(platform::kMediaBindAddressVariable);
    }

    // The control `id` tells the page what the user did.
    void Notice(uint32_t id, int64_t code = platform::kBnClicked, int64_t value = 0) {
        // param2 carries the value a control reports with its notice. The trackbar notices below
        // put the knob position there, and clicks leave it 0.
        platform::Message m = platform::Message::Command(id, code);
        m.param2 = value;
        wm->Send(page->Window(), m);
    }
    void Click(uint32_t id) {
        // Get returns null for an id that is not a button, so sliders, edits and plain push
        // buttons get the notice alone.
        if (auto* b = page->Controls()->Get<platform::Button>(id);
            b && b->Style() == platform::ButtonStyle::kAutoCheck) {
            b->SetCheck(!b->IsChecked());  // as the click does before its notice
        }
        Notice(id);
    }
    std::string Text(uint32_t id) { return page->Controls()->Find(id)->Text(); }
    int SliderPos(uint32_t id) { return page->Controls()->Get<platform::Trackbar>(id)->Pos(); }
    std::vector<std::vector<uint8_t>> Payloads(uint8_t code) {
        std::vector<std::vector<uint8_t>> out;
        for (const receiver_sim::SenderFrame& f : receiver->sim->FramesWithCode(code)) {
            out.emplace_back(f.payload.begin(), f.payload.end());
        }
        return out;
    }
    // This returns the URL of the last frame that is a play request, or empty when no frame is
    // one; the tests read empty as no play request having gone out.
    std::string PlayUrl() {
        std::string url;
        for (const receiver_sim::ReceivedFrame& f : receiver->sim->Frames()) {
            if (const std::string u = receiver_sim::PlayRequestUrl(f.frame); !u.empty()) {
                url = u;
            }
        }
        return url;
    }
    // The receiver has pre-buffered; the client is free again.
    void PreBuffered() {
        // The client stays busy from a play or seek request until this notice. Waiting until it is
        // free makes the status and slider checks that follow see the settled state.
        receiver->sim->SendEvent(cmd::kEvDeviceNotice, {cmd::kNoticePreBufDone});
        ASSERT_TRUE(facadetest::WaitUntil([&] { return !client->IsBusy(); }));
    }
    void Advance(uint64_t ms) {
        // The clock moves first and the queue is pumped after, so any timer that fell due in that
        // span reaches the page before Advance returns.
        clock.Advance(ms);
        wm->PumpPending(platform::PumpKind::kAll);
    }

    // Because dir is declared first, the temporary directory is destroyed last, after every object
    // that may still refer to the clip's path.
    testsupport::TempDir dir;
    std::string clip, bytes;
    platform::FakeClock clock{100000};
    std::unique_ptr<platform::WindowManager> wm;
    std::unique_ptr<facadetest::SimReceiver> receiver;
    std::unique_ptr<facadetest::TestClient> client;
    featuretest::FakeFeatureHost host;
    std::unique_ptr<pemuapp::ClientRows> rows;
    std::unique_ptr<pemuapp::MediaPlayback> media;
    std::unique_ptr<MediaPage> page;
};

TEST_F(MediaPageTest, TheCheckedReceiverPlaysTheClipAndFollowsEveryControl) {
    // The receiver is listed and checked.
    auto* check = page->Controls()->Get<platform::Button>(pemuapp::kMediaFirstReceiverCheck);
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->IsVisible());
    EXPECT_TRUE(check->IsChecked());
    EXPECT_EQ(check->Text(), "Hall 9");

    page->Controls()->Get<platform::Edit>(pemuapp::kMediaPathEdit)->SetText(clip);
    Click(pemuapp::kMediaPlayButton);
    EXPECT_TRUE(host.runner.Records().empty()) << host.runner.Records()[0].text;
    const std::string url = PlayUrl();
    ASSERT_FALSE(url.empty()) << "no play request";
    PreBuffered();
    EXPECT_EQ(client->GetStatus(), kVrxMediaPlaying);
    // The receiver fetches the clip from our web server, as it is.
    std::string played;
    // The simulator fetches the URL as the receiver would, and the bytes must equal the file
    // exactly: the sender serves the clip unchanged.
    ASSERT_TRUE(receiver_sim::PlayMedia(url, 4096, &played));
    EXPECT_TRUE(played == bytes) << played.size() << " of " << bytes.size() << " bytes";

    // One second: the knob a third of the way, the time beside it.
    EXPECT_EQ(Text(pemuapp::kMediaTimeText), "0:00 / 0:03");
    // After one second the knob is at 65. That fits a track of 194 steps crossed in 3 seconds (194
    // / 3 ≈ 64.7), the same 194 the playback tests clamp the knob to.
    Advance(1000);
    EXPECT_EQ(SliderPos(pemuapp::kMediaPositionSlider), 65);
    EXPECT_EQ(Text(pemuapp::kMediaTimeText), "0:01 / 0:03");

    // Pause and Resume both go out as kPauseVideo, so the count grows from 1 to 2 while the status
    // and the button's label swap back.
    Click(pemuapp::kMediaPauseButton);
    EXPECT_EQ(Payloads(mediawire::kPauseVideo).size(), 1u);
    EXPECT_EQ(client->GetStatus(), kVrxMediaPaused);
    EXPECT_EQ(Text(pemuapp::kMediaPauseButton), "Resume");
    Click(pemuapp::kMediaPauseButton);
    EXPECT_EQ(Payloads(mediawire::kPauseVideo).size(), 2u);
    EXPECT_EQ(client->GetStatus(), kVrxMediaPlaying);
    EXPECT_EQ(Text(pemuapp::kMediaPauseButton), "Pause");

    // The value 40 travels in param2. While the thumb is only being tracked no request goes out;
    // the release sends a one-byte payload holding the volume.
    Notice(pemuapp::kMediaVolumeSlider, platform::kTbThumbTrack, 40);  // dragging: nothing yet
    EXPECT_TRUE(Payloads(mediawire::kSetVideoVol).empty());
    Notice(pemuapp::kMediaVolumeSlider, platform::kTbThumbPosition, 40);
    ASSERT_EQ(Payloads(mediawire::kSetVideoVol).size(), 1u);
    EXPECT_EQ(Payloads(mediawire::kSetVideoVol)[0], std::vector<uint8_t>{40});
    // Mute reaches the receiver as a second volume request, not as a code of its own, and the
    // playback object now reports muted.
    Click(pemuapp::kMediaMuteCheck);
    EXPECT_TRUE(media->Muted());
    EXPECT_EQ(Payloads(mediawire::kSetVideoVol).size(), 2u);

    // The knob let go two thirds along: the clip's second 2.
    Notice(pemuapp::kMediaPositionSlider, platform::kTbThumbPosition, 130);
    ASSERT_EQ(Payloads(mediawire::kSeekVideo).size(), 1u);
    EXPECT_EQ(client->GetMediaProgress(), 2);  // pre-buffering there
    PreBuffered();
    EXPECT_EQ(SliderPos(pemuapp::kMediaPositionSlider), 130);
    EXPECT_EQ(Text(pemuapp::kMediaTimeText), "0:02 / 0:03");

    Click(pemuapp::kMediaRepeatCheck);
    EXPECT_TRUE(media->Repeat());
    EXPECT_TRUE(client->GetVideoFileRepeat());

    Click(pemuapp::kMediaStopButton);
    EXPECT_EQ(Payloads(mediawire::kStopVideo).size(), 1u);
    EXPECT_EQ(client->GetStatus(), kVrxIdle);
    // After Stop the sender's web server no longer serves the clip, so fetching the same URL gets
    // 404.
    EXPECT_EQ(receiver_sim::FetchMedia(url).status, 404) << "the clip is still served";
    EXPECT_EQ(SliderPos(pemuapp::kMediaPositionSlider), 0);
}

TEST_F(MediaPageTest, NothingPlaysWithoutACheckedReceiverOrOnARefusedFile) {
    page->Controls()->Get<platform::Edit>(pemuapp::kMediaPathEdit)->SetText(clip);
    Click(pemuapp::kMediaFirstReceiverCheck);  // unchecked
    Click(pemuapp::kMediaPlayButton);
    ASSERT_EQ(host.runner.Records().size(), 1u);
    EXPECT_EQ(host.runner.Records()[0].text, "Please select one or more projector!");

    // Checked again: a file named .m4t is refused without a word.
    Click(pemuapp::kMediaFirstReceiverCheck);
    page->Controls()->Get<platform::Edit>(pemuapp::kMediaPathEdit)->SetText(dir.File("x.m4t"));
    Click(pemuapp::kMediaOpenButton);
    Click(pemuapp::kMediaPlayButton);
    EXPECT_EQ(host.runner.Records().size(), 1u);
    receiver->sim->Settle();
    EXPECT_TRUE(PlayUrl().empty()) << "a play request went out";
    EXPECT_EQ(client->GetStatus(), kVrxIdle);
}

// Play plays what the path box shows when it is pressed: a mistyped path
// is named as missing and nothing goes out; corrected, the file it names now
// is the one the receiver is asked for.
TEST_F(MediaPageTest, PlayTakesThePathTheBoxShowsNow) {
    auto* edit = page->Controls()->Get<platform::Edit>(pemuapp::kMediaPathEdit);
    // clip.mgp was never written, so the path names no file; Play shows the missing-file box and
    // sends nothing.
    edit->SetText(dir.File("clip.mgp"));
    Click(pemuapp::kMediaPlayButton);
    ASSERT_EQ(host.runner.Records().size(), 1u);
    EXPECT_EQ(host.runner.Records()[0].text, "The file does not exist. Please check its path.");
    receiver->sim->Settle();
    EXPECT_TRUE(PlayUrl().empty()) << "a play request went out";

    edit->SetText(clip);
    Click(pemuapp::kMediaPlayButton);
    EXPECT_EQ(host.runner.Records().size(), 1u);
    const std::string url = PlayUrl();
    ASSERT_FALSE(url.empty()) << "no play request";
    PreBuffered();
    std::string played;
    ASSERT_TRUE(receiver_sim::PlayMedia(url, 4096, &played));
    EXPECT_TRUE(played == bytes) << played.size() << " of " << bytes.size() << " bytes";
}

// Seconds become m:ss below an hour and h:mm:ss from 3600 on: 3661 is 1 h, 1 min and 1 s, shown as
// "1:01:01". Negative input shows as zero.
TEST(MediaClockTextTest, MinutesAndHours) {
    EXPECT_EQ(pemuapp::MediaClockText(0), "0:00");
    EXPECT_EQ(pemuapp::MediaClockText(61), "1:01");
    EXPECT_EQ(pemuapp::MediaClockText(3599), "59:59");
    EXPECT_EQ(pemuapp::MediaClockText(3661), "1:01:01");
    EXPECT_EQ(pemuapp::MediaClockText(-5), "0:00");
}

}  // namespace mediapagetest
