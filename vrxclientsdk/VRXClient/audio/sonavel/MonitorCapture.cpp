/*
 * Records one sound server source through one stream. Start creates the stream in the fixed
 * format, registers the state and read callbacks, and connects it for recording. It then blocks on
 * the connection until the stream is ready or has failed. OnRead runs on the event thread and
 * hands every readable fragment to the sink, with an estimated capture time for its first byte.
 * OnState only wakes the waiting Start, and Stop detaches both callbacks before it releases the
 * stream.
 */
#include "vrxclientsdk/VRXClient/audio/sonavel/MonitorCapture.h"

#include <pulse/sample.h>

#include <vector>

#include "platform/clock.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/AudioPacket.h"

namespace sonavel {
bool MonitorCapture::Start(const std::string& source, std::string* why) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, kChannels};
    m_stream = pa_stream_new(m_connection.Context(), "Audio projection", &spec, nullptr);
    if (!m_stream) {
        *why = "the sound server refused a recording: " + m_connection.LastError();
        return false;
    }
    pa_stream_set_state_callback(m_stream, &MonitorCapture::OnState, this);
    pa_stream_set_read_callback(m_stream, &MonitorCapture::OnRead, this);
    pa_buffer_attr attr{};
    // A maxlength of -1 lets the server choose the buffer's total size. fragsize asks for read
    // fragments of one packet's payload, so each OnRead call tends to carry about one packet.
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = kPacketPayloadBytes;
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                       PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_record(m_stream, source.c_str(), &attr, flags) < 0) {
        *why = "the sound server refused to record " + source + ": " + m_connection.LastError();
        Stop();
        return false;
    }
    // Waits with the lock held, and OnState's Signal wakes WaitForEvent on each state change. A
    // failed state or a lost connection ends the wait through Stop, so a refused Start leaves no
    // stream behind.
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY) {
            return true;
        }
        if (!PA_STREAM_IS_GOOD(state) || !m_connection.Alive()) {
            *why = "the sound server refused to record " + source + ": " + m_connection.LastError();
            Stop();
            return false;
        }
        m_connection.WaitForEvent();
    }
}

void MonitorCapture::Stop() {
    if (!m_stream) {
        return;
    }
    // The callbacks are cleared first so the event thread cannot call into this object once the
    // stream is released.
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) {
        pa_stream_disconnect(m_stream);
    }
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void MonitorCapture::OnState(pa_stream*, void* self) {
    static_cast<MonitorCapture*>(self)->m_connection.Signal();
}

void MonitorCapture::OnRead(pa_stream* stream, size_t, void* self) {
    auto* capture = static_cast<MonitorCapture*>(self);
    // Declared outside the loop so one buffer serves every hole in the same call.
    std::vector<uint8_t> silence;
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        // The oldest sample held was captured the stream's latency ago.
        const double now = static_cast<double>(platform::SystemClock().NowMs());
        pa_usec_t latency = 0;
        int negative = 0;
        // Used when the latency is unknown or negative: the fragment's own length, bytes times
        // kMsPerByte, counted back from now.
        double firstSampleMs = now - static_cast<double>(bytes) * kMsPerByte;
        if (pa_stream_get_latency(stream, &latency, &negative) == 0 && !negative) {
            firstSampleMs = now - static_cast<double>(latency) / 1000.0;
        }
        if (!data) {
            // A hole in the recording: its length in silence keeps the time.
            silence.assign(bytes, 0);
            data = silence.data();
        }
        capture->m_sink(static_cast<const uint8_t*>(data), bytes, firstSampleMs);
        // The fragment is released once the sink returns, so the sink must copy any bytes it
        // keeps.
        pa_stream_drop(stream);
    }
}

}  // namespace sonavel
