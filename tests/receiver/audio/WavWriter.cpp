/*
 * Checks the format, builds the 44-byte RIFF/WAVE header for 16-bit PCM in a stack buffer with
 * every field little-endian, then writes that header and the PCM to a file opened for binary
 * writing. The format is checked before the file is opened, so a refused format leaves no file
 * behind. A failed open, write or close puts errno's text in *error.
 */
#include "tests/receiver/audio/WavWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/byte_order.h"

namespace receiver_sim {
namespace {

constexpr uint16_t kWavBits = 16;
constexpr uint16_t kFormatPcm = 1;
// "RIFF" size + "WAVE" + "fmt " chunk (8 + 16) + "data" chunk header (8).
constexpr size_t kWavHeaderBytes = 44;
// The RIFF size field counts everything after its own 8 bytes in 32 bits.
constexpr uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - (kWavHeaderBytes - 8);

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WriteWav(const std::string& path, uint32_t rate, uint16_t channels,
              const std::vector<uint8_t>& pcm, std::string* error) {
    // With 0 channels this is 0, but the check just below returns before the modulo divides by it.
    const uint32_t frameBytes = uint32_t{channels} * (kWavBits / 8);
    if (channels == 0 || rate == 0) {
        *error =
            "no format: " + std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels";
        return false;
    }
    if (pcm.size() % frameBytes != 0) {
        *error = std::to_string(pcm.size()) + " bytes of PCM are no whole number of frames";
        return false;
    }
    // The byte rate is written as 32 bits too, so rate times frame size must fit; for example
    // 192000 Hz with 8 channels is 3,072,000.
    if (pcm.size() > kWavMaxDataBytes || uint64_t{rate} * frameBytes > 0xFFFFFFFFull) {
        *error = "too much for one WAV file";
        return false;
    }
    uint8_t h[kWavHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    // Everything after the first 8 bytes: for 1000 bytes of PCM this is 36 + 1000 = 1036.
    platform::PutU32LE(h + 4, static_cast<uint32_t>(kWavHeaderBytes - 8 + pcm.size()));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    platform::PutU32LE(h + 16, 16);  // the "fmt " chunk's size
    platform::PutU16LE(h + 20, kFormatPcm);
    platform::PutU16LE(h + 22, channels);
    platform::PutU32LE(h + 24, rate);
    platform::PutU32LE(h + 28, rate * frameBytes);  // bytes per second
    platform::PutU16LE(h + 32, static_cast<uint16_t>(frameBytes));
    platform::PutU16LE(h + 34, kWavBits);
    std::memcpy(h + 36, "data", 4);
    platform::PutU32LE(h + 40, static_cast<uint32_t>(pcm.size()));

    // The closer shuts the file on every early return below.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // The file is closed through release(), so that the closer does not close it a second time and
    // a failed close (buffered data not written) is reported. Empty PCM skips the second write.
    if (std::fwrite(h, 1, sizeof h, file.get()) != sizeof h ||
        (!pcm.empty() && std::fwrite(pcm.data(), 1, pcm.size(), file.get()) != pcm.size()) ||
        std::fclose(file.release()) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace receiver_sim
