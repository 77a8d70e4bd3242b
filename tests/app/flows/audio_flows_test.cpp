// Flows of a projection with sound. The PC has a sound server (a private
// one, its output a null sink) on which a player plays a 1 kHz tone; the
// receiver plays sound. The user projects the whole screen: the receiver
// gets the pictures and, from the start of the pictures on, the tone; the
// PC's own output is quiet while it projects and plays as before once the
// user stops. A receiver that connects to the program gets the sound on
// the third connection it opened.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/platform/window/test_artifacts.h"
#include "tests/receiver/audio/ToneMeter.h"
#include "tests/receiver/command/CommandWire.h"
#include "tests/receiver/image/CanvasPng.h"
#include "tests/support/FfmpegAudio.h"
#include "tests/support/pulse_tone.h"
#include "tests/support/tone_analysis.h"

namespace flows {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double kToneHz = 1000;
constexpr uint32_t kRate = 44100;
// The sound starts with the pictures: its first packet comes at most this
// long after the first picture.
constexpr auto kSoundAfterPicture = std::chrono::milliseconds(200);
constexpr const char* kPlayingVisitorAddress = "127.0.0.4";

class AudioFlow : public Flow {
protected:
    // How much of `sound` (2 channels at 44100 Hz) is the tone: about 0.5
    // for the tone alone, 0 for silence.
    static double ToneIn(const std::vector<int16_t>& sound) {
        return testsupport::ToneShare(sound, 2, 0, kRate, kToneHz);
    }

    // The PC's output plays the tone.
    bool OutputPlaysTheTone() { return ToneIn(rig->OutputSound(100)) > 0.3; }

    // How long after the first picture the first sound came (negative: before).
    static long long SoundAfterPicture(receiver::ImageReceiver& image,
                                       receiver_sim::AudioReceiver& audio) {
        const std::vector<receiver::ImageReceiver::Received> pictures = image.Messages();
        const std::optional<SteadyClock::time_point> sound = audio.FirstArrival();
        if (pictures.empty() || !sound) {
            ADD_FAILURE() << "no picture or no sound came";
            return 0;
        }
        const long long after = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    *sound - pictures.front().arrivedAt)
                                    .count();
        // The margin of the bound, for the record of the runs.
        std::printf("the sound came %lld ms after the first picture\n", after);
        testing::Test::RecordProperty("sound_after_first_picture_ms", std::to_string(after));
        return after;
    }

    // The packets' times, from the first picture's capture to their first
    // sample's: the first within the bound, and each later one as far on as
    // the sound before it lasts (a receiver keeps sound and picture together
    // by them).
    static void ExpectTimesFollowThePictures(receiver_sim::AudioReceiver& audio) {
        const std::vector<receiver_sim::AudioReceiver::Packet> packets = audio.Packets();
        ASSERT_FALSE(packets.empty());
        EXPECT_EQ(packets.front().sequence, 0u);
        EXPECT_GT(packets.front().videoMs, 0u) << "the sound knows no start of the pictures";
        EXPECT_LE(packets.front().videoMs, kSoundAfterPicture.count());
        if (packets.back().sequence + 1 != packets.size()) {
            return;  // the sender dropped some: their length is not known here
        }
        size_t frames = 0;
        for (const receiver_sim::AudioReceiver::Packet& p : packets) {
            const double soundMs = 1000.0 * static_cast<double>(frames) / kRate;
            EXPECT_NEAR(p.videoMs - packets.front().videoMs, soundMs, 50)
                << "packet " << p.sequence;
            frames += p.payloadBytes / 4;
        }
    }

    // The receiver hears the tone in what came so far.
    static bool HearsTheTone(receiver_sim::AudioReceiver& audio) {
        return std::abs(receiver_sim::ToneFrequency(audio.Samples(), 2, kRate) - kToneHz) <
               kToneHz / 100;
    }

    // Waits until `seconds` of sound came to `audio`.
    static bool SoundFor(receiver_sim::AudioReceiver& audio, double seconds) {
        return WaitFor([&] { return audio.FrameCount() >= static_cast<size_t>(seconds * kRate); });
    }

    // The user (who muted the PC's output first when `mutedBefore`) plays a
    // tone, starts the program, which logs in to the receiver, and clicks
    // this PC's tile: the whole screen goes to the receiver, and the tone
    // with it. The receiver's recording (a WAV file, read by
    // ffmpeg) holds the tone at its pitch, its first packet came within
    // 200 ms of the first picture, and the PC's speakers were quiet (muted,
    // nothing heard) until the user stopped; then they are as before.
    // Pictures and the recording are kept as artefacts named with `name`.
    void ProjectWithSound(bool mutedBefore, const std::string& name) {
        FlowOptions o;
        o.audio = true;
        o.soundServer = true;
        o.conference = ConferenceWithThisPc(1);
        if (!Stage(o)) {
            return;
        }
        if (mutedBefore) {
            ASSERT_TRUE(rig->MuteOutput(true));
        }
        testsupport::PulseTone tone(rig->SoundServer()->Address(), kToneHz);
        ASSERT_TRUE(tone.WaitPlaying()) << "the player cannot play\n" << rig->SoundServer()->Log();
        std::optional<XWindow> main = LoggedIn();
        ASSERT_TRUE(main);
        ASSERT_EQ(rig->OutputMuted(), mutedBefore);
        if (!mutedBefore) {
            ASSERT_TRUE(WaitFor([&] { return OutputPlaysTheTone(); }))
                << "the PC's output does not play the tone";
        }
        ASSERT_EQ(rig->Image()->MessageCount(), 0u);

        rig->ClickIn(*main, kTileX[1], kTileY[1]);  // this PC's tile: the whole screen
        ASSERT_TRUE(ProjectionRuns()) << "the own tile started no projection";
        receiver_sim::AudioReceiver& audio = *rig->Audio();
        ASSERT_TRUE(SoundFor(audio, 0.5)) << "no sound came\n" << rig->LibraryLog();
        EXPECT_LE(std::abs(SoundAfterPicture(*rig->Image(), audio)), kSoundAfterPicture.count());
        EXPECT_TRUE(WaitFor([&] { return HearsTheTone(audio); })) << "the receiver hears no tone";
        ExpectTimesFollowThePictures(audio);
        EXPECT_TRUE(WaitFor([&] { return rig->OutputMuted() == true; }))
            << "the PC's output stayed on while its sound went to the receiver";
        const std::vector<int16_t> heard = rig->OutputSound(300);
        EXPECT_FALSE(heard.empty());
        EXPECT_EQ(testsupport::Peak(heard), 0) << "the PC's speakers played while it projected";
        rig->Shot(name);
        // What the receiver shows meanwhile.
        std::string error;
        EXPECT_TRUE(receiver::WriteCanvasPng(
            rig->Image()->CanvasCopy(),
            platform::ArtifactPath("flow_" + name + "_receiver.png").string(), &error))
            << error;

        rig->ClickIn(*main, kTileX[1], kTileY[1]);  // stop
        EXPECT_TRUE(audio.WaitForDisconnect(kWaitMs)) << "the sound went on after the stop";
        EXPECT_EQ(audio.LastEnd(), receiver_sim::AudioReceiver::End::kClosed);
        EXPECT_EQ(audio.Connections(), 1u);
        // The session has left the projection once the program is done with
        // its stop.
        EXPECT_TRUE(WaitFor([&] {
            return Count(rig->AppLog(), "session: projecting -> logged in") > 0;
        })) << "the projection did not end";
        if (mutedBefore) {
            EXPECT_EQ(rig->OutputMuted(), true) << "the output the user muted came on";
        } else {
            EXPECT_EQ(rig->OutputMuted(), false) << "the PC's output stayed muted";
            EXPECT_TRUE(WaitFor([&] { return OutputPlaysTheTone(); }))
                << "the PC's output does not play the tone again";
        }
        EXPECT_EQ(audio.Error(), "");

        // What the receiver recorded, as a player reads it.
        const std::string wav = platform::ArtifactPath("flow_" + name + ".wav").string();
        ASSERT_TRUE(audio.WriteWav(wav, &error)) << error;
        const std::optional<std::string> probe = testsupport::ProbeAudio(wav);
        ASSERT_TRUE(probe) << "ffprobe cannot read " << wav;
        EXPECT_EQ(probe->find("codec_name=pcm_s16le|sample_rate=44100|channels=2"), 0u) << *probe;
        const std::optional<std::vector<int16_t>> recorded = testsupport::DecodeAudio(wav);
        ASSERT_TRUE(recorded) << "ffmpeg cannot decode " << wav;
        EXPECT_NEAR(receiver_sim::ToneFrequency(*recorded, 2, kRate), kToneHz, kToneHz / 100);
    }
};

TEST_F(AudioFlow, AFullScreenProjectionTakesThePcsSoundToTheReceiver) {
    ProjectWithSound(false, "audio_projection");
}

// The receiver gets the sound also when the user had muted the PC before
// the program started: its output stays muted after the projection.
TEST_F(AudioFlow, AMutedPcStillSendsItsSoundAndStaysMuted) {
    ProjectWithSound(true, "audio_projection_muted_pc");
}

// A receiver that connects to the program (sender-server mode) and can
// play sound opens a third connection; when it asks for the whole screen,
// the tone comes on that connection, with the pictures.
TEST_F(AudioFlow, AReceiverThatConnectsGetsTheSoundOnItsThirdConnection) {
    FlowOptions o;
    o.receiverUp = false;
    o.soundServer = true;
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(rig->StartPemu());
    ASSERT_TRUE(rig->WaitForDialog(kSearchWidth, kSearchHeight)) << "no search page";
    ASSERT_TRUE(WaitFor([&] { return rig->LibraryLog().find("OnStandby") != std::string::npos; }))
        << "the program does not listen";
    testsupport::PulseTone tone(rig->SoundServer()->Address(), kToneHz);
    ASSERT_TRUE(tone.WaitPlaying()) << "the player cannot play\n" << rig->SoundServer()->Log();
    ASSERT_TRUE(WaitFor([&] { return OutputPlaysTheTone(); }))
        << "the PC's output does not play the tone";

    auto visitor = rig->ReceiverToPemu(kPlayingVisitorAddress, /*audio=*/true);
    ASSERT_TRUE(visitor) << "the receiver could not connect";
    ASSERT_TRUE(visitor->SendLogin(FlowOptions().loginCode));
    ASSERT_EQ(visitor->WaitLoginResult(kWaitMs), 1) << rig->LibraryLog();
    ASSERT_TRUE(visitor->SendStart(0x80));
    ASSERT_TRUE(visitor->Image()->WaitForMessages(1, kWaitMs)) << "no picture came";
    receiver_sim::AudioReceiver& audio = *visitor->Audio();
    ASSERT_TRUE(SoundFor(audio, 0.5)) << "no sound came on the third connection\n"
                                      << rig->LibraryLog();
    EXPECT_LE(std::abs(SoundAfterPicture(*visitor->Image(), audio)), kSoundAfterPicture.count());
    ExpectTimesFollowThePictures(audio);
    EXPECT_EQ(audio.Error(), "");
    EXPECT_EQ(audio.Rate(), kRate);
    EXPECT_EQ(audio.Channels(), 2);
    EXPECT_TRUE(WaitFor([&] { return HearsTheTone(audio); })) << "the receiver hears no tone";
}

}  // namespace
}  // namespace flows
