// Reads a sound file with the system's ffmpeg tools, as a player would:
// what ffprobe says of its audio stream, and its samples decoded by ffmpeg.
// For tests that judge a file by a real reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ProgramOutput.h"

namespace testsupport {

inline constexpr const char* kFfprobe = "/usr/bin/ffprobe";
inline constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";

// ffprobe's words on the first audio stream of `path`, e.g.
// "codec_name=pcm_s16le|sample_rate=44100|channels=2|duration=1.000000";
// nullopt when it cannot read the file.
inline std::optional<std::string> ProbeAudio(const std::string& path) {
    std::optional<std::string> text =
        RunForOutput(kFfprobe, {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                "stream=codec_name,sample_rate,channels,duration", "-of",
                                "compact=print_section=0:nokey=0", path});
    while (text && !text->empty() && (text->back() == '\n' || text->back() == '|')) {
        text->pop_back();
    }
    return text;
}

// The samples of `path` as ffmpeg decodes them: signed 16-bit, channels
// interleaved as in the file; nullopt when it cannot decode it.
inline std::optional<std::vector<int16_t>> DecodeAudio(const std::string& path) {
    std::optional<std::string> raw = RunForOutput(
        kFfmpeg,
        {"-v", "error", "-nostdin", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le", "pipe:1"});
    if (!raw) {
        return std::nullopt;
    }
    std::vector<int16_t> samples(raw->size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>((*raw)[2 * i]) |
                                          (static_cast<uint8_t>((*raw)[2 * i + 1]) << 8));
    }
    return samples;
}

}  // namespace testsupport
