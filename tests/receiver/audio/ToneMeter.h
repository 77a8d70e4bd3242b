// Measures the pitch of a steady tone in PCM: what frequency the simulated
// receiver heard. Not a spectrum analyser: meant for one sine wave,
// possibly with silence before and after it.
#pragma once

#include <cstdint>
#include <vector>

namespace receiver_sim {

// The frequency in Hz of the tone in the first channel of `samples`
// (`channels` interleaved, `rate` frames per second), from the median
// period between its rising zero crossings, each timed to a fraction of a
// sample.
// Crossings count only where the signal swings past a tenth of its peak,
// so silence and low noise around the tone are left out. 0 when there is
// no tone: silence, fewer than two periods, or no steady period (noise).
double ToneFrequency(const std::vector<int16_t>& samples, int channels, uint32_t rate);

}  // namespace receiver_sim
