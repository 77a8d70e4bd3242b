#include "tests/receiver/audio/ToneMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace receiver_sim {

double ToneFrequency(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
    if (channels <= 0 || rate == 0) {
        return 0;
    }
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    auto at = [&](size_t frame) { return static_cast<int>(samples[frame * channels]); };
    int peak = 0;
    for (size_t i = 0; i < frames; ++i) {
        peak = std::max(peak, std::abs(at(i)));
    }
    // Hysteresis: a rising crossing counts once the signal was below
    // -threshold since the last one; noise near zero makes no crossings.
    const int threshold = peak / 10;
    if (threshold == 0) {
        return 0;
    }
    bool low = false;
    double last = -1;
    std::vector<double> periods;
    for (size_t i = 1; i < frames; ++i) {
        if (at(i) < -threshold) {
            low = true;
        }
        if (low && at(i - 1) < 0 && at(i) >= 0) {
            // Where the line between the two samples meets zero.
            const double a = at(i - 1), b = at(i);
            const double crossing = static_cast<double>(i - 1) + (-a) / (b - a);
            if (last >= 0) {
                periods.push_back(crossing - last);
            }
            last = crossing;
            low = false;
        }
    }
    if (periods.size() < 2) {
        return 0;
    }
    // The median period: a gap in the tone or a jump of its phase (a packet
    // the sender dropped) makes a few odd periods, which it leaves out.
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    const double median = periods[periods.size() / 2];
    // A tone is steady: most periods lie within 2 % of the median. Noise
    // crosses zero at random and makes no pitch.
    const auto steady = std::count_if(periods.begin(), periods.end(), [&](double p) {
        return std::abs(p - median) <= median * 0.02;
    });
    if (static_cast<size_t>(steady) * 2 < periods.size()) {
        return 0;
    }
    return rate / median;
}

}  // namespace receiver_sim
