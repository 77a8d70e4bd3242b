// Writes 16-bit PCM as a WAV file (RIFF/WAVE, one "fmt " chunk of the PCM
// kind, one "data" chunk), for people and tools to listen to what the
// simulated receiver got.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace receiver_sim {

// `pcm` holds signed 16-bit little-endian samples, `channels` interleaved.
// False, with the reason in *error, when the format cannot be written (no
// channels, a rate of 0, a part frame, more than a RIFF file holds) or the
// file cannot be.
bool WriteWav(const std::string& path, uint32_t rate, uint16_t channels,
              const std::vector<uint8_t>& pcm, std::string* error);

}  // namespace receiver_sim
