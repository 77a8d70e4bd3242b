// Records a source of the sound server (the projection sink's monitor) at
// 44100 Hz, 2 channels, signed 16-bit little-endian, in fragments of about
// 10 ms, and hands each fragment to a callback with the capture time of its
// first sample.
//
// THREADING: Start and Stop on the owner's thread with the connection's lock
// held; the callback runs on the connection's event thread.
#pragma once

#include <pulse/stream.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "vrxclientsdk/VRXClient/audio/sonavel/PulseConnection.h"

namespace sonavel {

class MonitorCapture {
public:
    // `firstSampleMs`: monotonic milliseconds (CLOCK_MONOTONIC).
    using Sink = std::function<void(const uint8_t* data, size_t bytes, double firstSampleMs)>;

    MonitorCapture(PulseConnection& connection, Sink sink)
        : m_connection(connection), m_sink(std::move(sink)) {}
    ~MonitorCapture() { Stop(); }
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    // Starts recording `source`; false (the reason in *why) when the server
    // refuses.
    bool Start(const std::string& source, std::string* why);
    void Stop();

private:
    static void OnState(pa_stream* stream, void* self);
    static void OnRead(pa_stream* stream, size_t bytes, void* self);

    PulseConnection& m_connection;
    Sink m_sink;
    pa_stream* m_stream = nullptr;
};

}  // namespace sonavel
