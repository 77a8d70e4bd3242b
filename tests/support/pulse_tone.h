// Sound for tests against a PulseAudio server: a sine tone played as a
// stream of its own (as a media player would), and a short recording of a
// source (a sink's monitor, for instance).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Plays a sine tone (44100 Hz, 2 channels, signed 16-bit) into `sink` (the
// server's default output when empty) from its own thread until destroyed.
class PulseTone {
public:
    PulseTone(const std::string& server, double hz, const std::string& sink = {});
    ~PulseTone();
    PulseTone(const PulseTone&) = delete;
    PulseTone& operator=(const PulseTone&) = delete;

    // Waits up to 5 s for the stream to be connected; false when it could not be.
    bool WaitPlaying();

private:
    void Run(std::string server, std::string sink);

    const double m_hz;
    std::atomic<int> m_state{0};  // 0 connecting, 1 playing, -1 failed
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Records `ms` milliseconds of interleaved 2-channel, signed 16-bit samples at
// 44100 Hz from `device` (for example "pemu_test.monitor"). Empty when the
// server cannot be reached or the device does not exist.
std::vector<int16_t> RecordPulse(const std::string& server, const std::string& device, int ms);

}  // namespace testsupport
