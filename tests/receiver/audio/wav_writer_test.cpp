// The simulated receiver's WAV files, read back by a real reader (ffprobe
// and ffmpeg), and the tone meter on tones that ffmpeg makes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "tests/receiver/audio/ToneMeter.h"
#include "tests/receiver/audio/WavWriter.h"
#include "tests/support/FfmpegAudio.h"
#include "tests/support/TempDir.h"

namespace receiver_sim {
namespace {

// Both tools must exist and be executable, or the cases that need them are skipped.
bool HaveFfmpeg() {
    return ::access(testsupport::kFfmpeg, X_OK) == 0 && ::access(testsupport::kFfprobe, X_OK) == 0;
}

// `frames` frames of a sine of `hz` at full scale on each channel, each
// channel a little later in phase, so that a swap of channels shows.
std::vector<int16_t> Sine(uint32_t rate, int channels, double hz, size_t frames) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // 32767 times the sine, rounded; frame i is at time i / rate.
            out.push_back(static_cast<int16_t>(
                std::lround(32767 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate + c))));
        }
    }
    return out;
}

// The byte order WriteWav expects, whatever the host's order.
std::vector<uint8_t> LittleEndian(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> pcm(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        platform::PutU16LE(&pcm[2 * i], static_cast<uint16_t>(samples[i]));
    }
    return pcm;
}

TEST(WavWriter, FfmpegReadsBackWhatItWrote) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    struct Case {
        uint32_t rate;
        int channels;
        size_t frames;
        const char* probe;
    };
    // Durations follow from frames / rate: 22050 / 44100 = 0.5 and 4800 / 48000 = 800 / 8000 =
    // 0.1. The 0-frame case gives a header-only file, so only the fields before the duration are
    // checked.
    const Case cases[] = {
        {44100, 2, 22050, "codec_name=pcm_s16le|sample_rate=44100|channels=2|duration=0.500000"},
        {48000, 1, 4800, "codec_name=pcm_s16le|sample_rate=48000|channels=1|duration=0.100000"},
        {8000, 6, 800, "codec_name=pcm_s16le|sample_rate=8000|channels=6|duration=0.100000"},
        {44100, 2, 0, "codec_name=pcm_s16le|sample_rate=44100|channels=2"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probe);
        const std::vector<int16_t> samples = Sine(c.rate, c.channels, 1000, c.frames);
        const std::string path = dir.File("out.wav");
        std::string error;
        ASSERT_TRUE(WriteWav(path, c.rate, static_cast<uint16_t>(c.channels), LittleEndian(samples),
                             &error))
            << error;
        // The 44-byte header plus 2 bytes per sample, with nothing else in the file.
        EXPECT_EQ(std::filesystem::file_size(path), 44 + samples.size() * 2);
        const std::optional<std::string> probe = testsupport::ProbeAudio(path);
        ASSERT_TRUE(probe) << "ffprobe cannot read it";
        // Only the prefix is compared, so fields ffprobe prints after the expected ones do not
        // matter.
        EXPECT_EQ(probe->substr(0, std::string(c.probe).size()), c.probe);
        const std::optional<std::vector<int16_t>> decoded = testsupport::DecodeAudio(path);
        ASSERT_TRUE(decoded) << "ffmpeg cannot decode it";
        // Exact equality checks the sample values, their byte order and the channel order.
        EXPECT_EQ(*decoded, samples);
    }
}

TEST(WavWriter, RefusesWhatItCannotWrite) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        std::string path;
        uint32_t rate;
        uint16_t channels;
        size_t bytes;
        const char* error;
    };
    // The missing-folder case passes every format check and fails at fopen; its expected text is
    // the start of strerror's message for ENOENT.
    const Case cases[] = {
        {"no channels", dir.File("a.wav"), 44100, 0, 4, "0 channels"},
        {"no rate", dir.File("a.wav"), 0, 2, 4, "0 Hz"},
        {"part of a frame", dir.File("a.wav"), 44100, 2, 6, "no whole number of frames"},
        {"no such folder", dir.File("none/a.wav"), 44100, 2, 4, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(WriteWav(c.path, c.rate, c.channels, std::vector<uint8_t>(c.bytes), &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A refused format returns before fopen, and a failed fopen creates nothing, so no file
        // may remain in any case.
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}

// Tones as ffmpeg makes them, with silence before them, a gap inside and
// noise (of a fixed seed); the meter hears their pitch within 0.1 % (in
// noise 0.5 %), and none in silence or noise alone.
TEST(ToneMeter, HearsThePitchOfFfmpegsTones) {
    if (!HaveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        std::string source;     // an ffmpeg filter graph of the sound
        double hz;              // 0: no tone
        // EXPECT_NEAR allows hz * within, so for hz 0 the meter must return exactly 0.
        double within = 0.001;  // the error allowed, as a share of hz
    };
    const Case cases[] = {
        {"440 Hz", "sine=frequency=440:duration=0.5", 440},
        {"1 kHz", "sine=frequency=1000:duration=0.5", 1000},
        {"3.1 kHz", "sine=frequency=3100:duration=0.5", 3100},
        {"1 kHz after silence",
         "anullsrc=d=0.3[s];sine=frequency=1000:duration=0.3[t];[s][t]concat=v=0:a=1", 1000},
        {"1 kHz with a gap",
         "sine=frequency=1000:duration=0.2[a];anullsrc=d=0.05[s];"
         "sine=frequency=1000:duration=0.2[b];[a][s][b]concat=n=3:v=0:a=1",
         1000},
        {"1 kHz in noise",
         "sine=frequency=1000:duration=0.5[t];anoisesrc=d=0.5:a=0.02:seed=7[n];[t][n]amix", 1000,
         0.005},
        {"silence", "anullsrc=d=0.5", 0},
        {"noise alone", "anoisesrc=d=0.5:a=0.5:seed=7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("tone.wav");
        // aformat brings every source to 44100 Hz stereo, the rate and channel count given to
        // ToneFrequency below.
        ASSERT_TRUE(testsupport::RunForOutput(
            testsupport::kFfmpeg, {"-v", "error", "-nostdin", "-y", "-filter_complex",
                                   c.source + ",aformat=sample_rates=44100:channel_layouts=stereo",
                                   "-c:a", "pcm_s16le", path}))
            << "ffmpeg made no tone";
        const std::optional<std::vector<int16_t>> samples = testsupport::DecodeAudio(path);
        ASSERT_TRUE(samples && !samples->empty());
        EXPECT_NEAR(ToneFrequency(*samples, 2, 44100), c.hz, c.hz * c.within);
    }
}

}  // namespace
}  // namespace receiver_sim
