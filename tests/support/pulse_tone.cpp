#include "tests/support/pulse_tone.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace testsupport {
namespace {

constexpr pa_sample_spec kSpec{PA_SAMPLE_S16LE, 44100, 2};

}  // namespace

PulseTone::PulseTone(const std::string& server, double hz, const std::string& sink)
    : m_hz(hz), m_thread([this, server, sink] { Run(server, sink); }) {}

PulseTone::~PulseTone() {
    m_stop = true;
    m_thread.join();
}

bool PulseTone::WaitPlaying() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_state == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_state == 1;
}

void PulseTone::Run(std::string server, std::string sink) {
    int error = 0;
    pa_simple* stream = pa_simple_new(server.c_str(), "pemu-test-tone", PA_STREAM_PLAYBACK,
                                      sink.empty() ? nullptr : sink.c_str(), "tone", &kSpec,
                                      nullptr, nullptr, &error);
    if (!stream) {
        m_state = -1;
        return;
    }
    m_state = 1;
    constexpr size_t kFrames = 441;  // 10 ms
    std::vector<int16_t> chunk(kFrames * kSpec.channels);
    uint64_t frame = 0;
    while (!m_stop) {
        for (size_t i = 0; i < kFrames; ++i, ++frame) {
            const double t = static_cast<double>(frame) / kSpec.rate;
            const auto v = static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * m_hz * t));
            chunk[2 * i] = v;
            chunk[2 * i + 1] = v;
        }
        if (pa_simple_write(stream, chunk.data(), chunk.size() * sizeof(int16_t), &error) < 0) {
            break;
        }
    }
    pa_simple_free(stream);
}

std::vector<int16_t> RecordPulse(const std::string& server, const std::string& device, int ms) {
    int error = 0;
    pa_simple* stream =
        pa_simple_new(server.c_str(), "pemu-test-recorder", PA_STREAM_RECORD, device.c_str(),
                      "recording", &kSpec, nullptr, nullptr, &error);
    if (!stream) {
        return {};
    }
    std::vector<int16_t> samples(static_cast<size_t>(kSpec.rate) * ms / 1000 * kSpec.channels);
    if (pa_simple_read(stream, samples.data(), samples.size() * sizeof(int16_t), &error) < 0) {
        samples.clear();
    }
    pa_simple_free(stream);
    return samples;
}

}  // namespace testsupport
