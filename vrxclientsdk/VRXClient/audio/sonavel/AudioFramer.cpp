#include "vrxclientsdk/VRXClient/audio/sonavel/AudioFramer.h"

#include <algorithm>
#include <cmath>

namespace sonavel {
void AudioFramer::Add(const uint8_t* data, size_t bytes, double firstSampleMs) {
    if (m_recordingStartMs > 0) {
        firstSampleMs = std::max(
            firstSampleMs, m_recordingStartMs + static_cast<double>(m_bytesAdded) * kMsPerByte);
    }
    m_bytesAdded += bytes;
    // The times measured at each fragment jitter by a few milliseconds: the
    // sound's own count of samples is kept while it agrees with them.
    if (m_expectedMs > 0 && std::abs(firstSampleMs - m_expectedMs) <= kTimeToleranceMs) {
        firstSampleMs = m_expectedMs;
    }
    m_expectedMs = firstSampleMs + static_cast<double>(bytes) * kMsPerByte;
    while (bytes > 0) {
        if (m_pending.empty()) {
            m_pendingStartMs = firstSampleMs;
        }
        const size_t take = std::min<size_t>(bytes, kPacketPayloadBytes - m_pending.size());
        m_pending.insert(m_pending.end(), data, data + take);
        data += take;
        bytes -= take;
        firstSampleMs += static_cast<double>(take) * kMsPerByte;
        if (m_pending.size() == kPacketPayloadBytes) {
            Emit();
        }
    }
}

void AudioFramer::Emit() {
    AudioPacketHeader header;
    header.sequence = m_sequence++;
    const int64_t videoStart = m_videoStartMs.load();
    if (videoStart > 0) {
        const double offset = m_pendingStartMs - static_cast<double>(videoStart);
        if (offset > 0) {
            header.videoOffsetMs =
                static_cast<uint32_t>(std::min(std::floor(offset), 4294967295.0));
        }
    }
    header.payloadBytes = static_cast<uint32_t>(m_pending.size());
    m_sink(MakeAudioPacket(header, m_pending.data()));
    m_pending.clear();
}

}  // namespace sonavel
