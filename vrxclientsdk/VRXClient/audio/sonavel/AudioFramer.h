// Cuts the captured sound into the stream's packets: 10 ms each, numbered from
// 0, each stamped with the time of its first sample relative to the video
// start time.
//
// THREADING: Add runs on the capture's thread; SetVideoStartTime may come from
// any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vrxclientsdk/VRXClient/audio/sonavel/AudioPacket.h"

namespace sonavel {

class AudioFramer {
public:
    using PacketSink = std::function<void(AudioPacket packet)>;

    explicit AudioFramer(PacketSink sink) : m_sink(std::move(sink)) {}

    // The monotonic millisecond time of the picture stream's first frame; 0:
    // none.
    void SetVideoStartTime(int64_t ms) { m_videoStartMs = ms; }

    // The monotonic millisecond time at which the recording began (0: not
    // known). No sample is older than the recording: a time measured earlier
    // than its start plus the sound before it (the sound server's latency
    // figure lags under load) is raised to that. Call before the first Add.
    void SetRecordingStart(double ms) { m_recordingStartMs = ms; }

    // `bytes` of interleaved samples whose first was captured at
    // `firstSampleMs` (monotonic milliseconds). A partial frame is kept for
    // the next call. While the times given stay within kTimeToleranceMs of
    // the time the samples before lead to, that time is used instead, so the
    // stamps of consecutive packets grow by 10 ms each.
    void Add(const uint8_t* data, size_t bytes, double firstSampleMs);

    static constexpr double kTimeToleranceMs = 20;

    // The number the next packet gets.
    uint32_t NextSequence() const { return m_sequence; }

private:
    void Emit();

    PacketSink m_sink;
    std::atomic<int64_t> m_videoStartMs{0};
    std::vector<uint8_t> m_pending;
    double m_pendingStartMs = 0;
    double m_expectedMs = 0;  // the time the next sample should have
    double m_recordingStartMs = 0;
    uint64_t m_bytesAdded = 0;  // since the recording began
    uint32_t m_sequence = 0;
};

}  // namespace sonavel
