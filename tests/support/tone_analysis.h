// How much of a recording is one frequency: the Goertzel filter's power at
// that frequency against the recording's total power, on one channel of
// interleaved signed 16-bit samples. A clean sine gives about 0.5 at its
// frequency and close to 0 elsewhere; silence gives 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace testsupport {

inline double ToneShare(const std::vector<int16_t>& interleaved, int channels, int channel,
                        double rate, double hz) {
    double s1 = 0, s2 = 0, energy = 0;
    const double coeff = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    size_t n = 0;
    for (size_t i = static_cast<size_t>(channel); i < interleaved.size();
         i += static_cast<size_t>(channels), ++n) {
        const double x = interleaved[i];
        const double s = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
        energy += x * x;
    }
    if (n == 0 || energy == 0) {
        return 0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return power / (static_cast<double>(n) * energy);
}

// The largest magnitude of the samples.
inline int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
}

}  // namespace testsupport
