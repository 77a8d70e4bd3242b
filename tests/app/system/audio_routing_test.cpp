// The sender's local audio on a fake output, and the PulseAudio form
// against a private sound server (skipped where none is installed).
#include "app/system/audio_routing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/audio/fake_audio_endpoint.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/private_pulse_server.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

// With code 19 and an unmuted fake output, StartUp clears showVacMessage and leaves the mixer
// driver state at 0. A projection mute then really mutes the output, and RestoreAudioRouting puts
// back the unmuted state that StartUp saw.
TEST(AudioRoutingTest, StartUpMuteAndExitOnAModernSystem) {
    testsupport::TempDir dir;
    Logger log;
    // The log file is opened so that the count below can read back what StartUp wrote to it.
    ASSERT_EQ(log.Open(dir.File("log").c_str(), LOG_DEBUG, false), 0);
    platform::FakeAudioEndpoint output;
    output.muted = false;
    AudioRouting audio(&output, 19, &log);
    bool showVacMessage = true;
    audio.StartUp(&showVacMessage);
    EXPECT_FALSE(showVacMessage);
    EXPECT_EQ(audio.MixerDriverState(), 0);
    EXPECT_FALSE(audio.MutedAtStartUp());
    audio.MuteLocalVolume(true);  // projection start
    EXPECT_TRUE(output.muted);
    // SetVolume runs between the mute and the restore, and only the mute state is checked after
    // it.
    audio.SetVolume();
    audio.RestoreAudioRouting();  // exit: as it was at start
    EXPECT_FALSE(output.muted);
    const std::string text = testsupport::ReadFile(dir.File("log"));
    // The missing helpers are said once, and nothing is started.
    size_t count = 0;
    // Each search starts one character past the last hit, so every occurrence counts once. A count
    // of exactly 1 means the missing helpers were reported a single time.
    for (size_t at = 0; (at = text.find("not installed", at)) != std::string::npos; ++at) {
        ++count;
    }
    EXPECT_EQ(count, 1u) << text;
}

// RestoreAudioRouting goes back to the mute state recorded by StartUp, not to unmuted. Here the
// output starts muted, so it ends muted whatever MuteLocalVolume(false) did in between.
TEST(AudioRoutingTest, AnOutputMutedBeforeTheStartStaysMuted) {
    platform::FakeAudioEndpoint output;
    output.muted = true;
    // A null logger is accepted, and routing works without a log.
    AudioRouting audio(&output, 19, nullptr);
    bool showVacMessage = true;
    audio.StartUp(&showVacMessage);
    EXPECT_TRUE(audio.MutedAtStartUp());
    audio.MuteLocalVolume(false);  // projection stop
    audio.RestoreAudioRouting();
    EXPECT_TRUE(output.muted);
}

TEST(AudioRoutingTest, OnlyModernSystemsTouchTheEndpoint) {
    // Only codes of 17 and above reach the endpoint. With code 16 or 0 the mute call leaves the
    // fake output unmuted, as the expectation shows.
    for (int code : {16, 17, 18, 19, 0}) {
        SCOPED_TRACE(code);
        platform::FakeAudioEndpoint output;
        AudioRouting audio(&output, code, nullptr);
        audio.MuteLocalVolume(true);
        EXPECT_EQ(output.muted, code >= 17);
    }
}

TEST(AudioRoutingTest, AudibleOutputAndTheSlider) {
    struct Row {
        bool present, muted, audible;
    } rows[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Row& r : rows) {
        // The trace prints the two flags run together, for example "10" for present and unmuted.
        SCOPED_TRACE(testing::Message() << r.present << r.muted);
        platform::FakeAudioEndpoint output;
        output.present = r.present;
        output.muted = r.muted;
        AudioRouting audio(&output, 19, nullptr);
        EXPECT_EQ(audio.DefaultOutputAudible(), r.audible);
    }
    platform::FakeAudioEndpoint output;
    AudioRouting audio(&output, 19, nullptr);
    // A false mute flag only sets the level, so reading it back gives exactly 0.25.
    ASSERT_TRUE(audio.SetLocalVolume(0.25f, false));
    float volume = 0;
    ASSERT_TRUE(audio.GetLocalVolume(&volume));
    EXPECT_FLOAT_EQ(volume, 0.25f);
    ASSERT_TRUE(audio.SetLocalVolume(0.5f, true));  // the mute flag mutes afterwards
    EXPECT_TRUE(output.muted);
    // Without an endpoint, both the audibility check and the volume query report false.
    AudioRouting none(nullptr, 19, nullptr);
    EXPECT_FALSE(none.DefaultOutputAudible());
    EXPECT_FALSE(none.GetLocalVolume(&volume));
}

using testsupport::PrivatePulseServer;
using testsupport::ScopedEnv;

// PULSE_SERVER points the endpoint at the private server. HOME is moved to an empty temporary
// folder so the user's real home is not used.
TEST(AudioEndpointPulseTest, MuteAndVolumeOfTheDefaultSink) {
    if (!PrivatePulseServer::Installed()) {
        GTEST_SKIP() << "no sound server installed";
    }
    PrivatePulseServer server;
    if (!server.Running()) {
        GTEST_SKIP() << "the private sound server did not start";
    }
    testsupport::TempDir home;
    ScopedEnv pulse("PULSE_SERVER", server.Address());
    ScopedEnv homeEnv("HOME", home.Path().string());
    auto output = platform::AudioEndpoint::Create();
    ASSERT_TRUE(output->HasDefaultOutput());
    bool muted = true;
    ASSERT_TRUE(output->GetMute(&muted));
    EXPECT_FALSE(muted);
    ASSERT_TRUE(output->SetMute(true));
    ASSERT_TRUE(output->GetMute(&muted));
    EXPECT_TRUE(muted);
    ASSERT_TRUE(output->SetVolume(0.5f));
    float volume = 0;
    ASSERT_TRUE(output->GetVolume(&volume));
    EXPECT_NEAR(volume, 0.5f, 0.001f);
    // The volume read back after setting 7.0 is exactly 1.0, so values above the top are cut to
    // it.
    ASSERT_TRUE(output->SetVolume(7.0f));  // clamped
    ASSERT_TRUE(output->GetVolume(&volume));
    EXPECT_FLOAT_EQ(volume, 1.0f);
    // Through the sender's service: projection mutes, exit restores.
    AudioRouting audio(output.get(), 19, nullptr);
    // The sink is unmuted first, so StartUp records an audible start and the restore returns to
    // it.
    ASSERT_TRUE(output->SetMute(false));
    bool showVacMessage = true;
    audio.StartUp(&showVacMessage);
    EXPECT_TRUE(audio.DefaultOutputAudible());
    audio.MuteLocalVolume(true);
    EXPECT_FALSE(audio.DefaultOutputAudible());
    audio.RestoreAudioRouting();
    EXPECT_TRUE(audio.DefaultOutputAudible());
}

TEST(AudioEndpointPulseTest, WithoutAServerEveryCallFails) {
    testsupport::TempDir dir;
    // The socket path names a file that does not exist in the temporary folder, so every
    // connection attempt fails.
    ScopedEnv pulse("PULSE_SERVER", "unix:" + dir.File("none"));
    ScopedEnv home("HOME", dir.Path().string());
    auto output = platform::AudioEndpoint::Create();
    bool muted = false;
    float volume = 0;
    EXPECT_FALSE(output->HasDefaultOutput());
    EXPECT_FALSE(output->GetMute(&muted));
    EXPECT_FALSE(output->SetMute(true));
    EXPECT_FALSE(output->GetVolume(&volume));
    EXPECT_FALSE(output->SetVolume(0.5f));
    AudioRouting audio(output.get(), 19, nullptr);
    EXPECT_FALSE(audio.DefaultOutputAudible());  // so the settings' Volume is 0
}

}  // namespace
}  // namespace pemuapp
