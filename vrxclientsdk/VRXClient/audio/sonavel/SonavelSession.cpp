#include "vrxclientsdk/VRXClient/audio/sonavel/SonavelSession.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/ReceiverConnection.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/SonavelApi.h"

namespace sonavel {
namespace {

constexpr char kLogArea[] = "audio projection";

}  // namespace

SonavelSession::SonavelSession(platform::UniqueSocket socket, int bufferBytes)
    : m_socket(std::move(socket)),
      m_queue(static_cast<size_t>(std::max(bufferBytes, 0))),
      m_framer([this](AudioPacket packet) { m_queue.Push(std::move(packet)); }),
      m_sender(m_socket.Get(), m_queue, [this](std::string* why) {
          if (m_pulse->Alive()) {
              return true;
          }
          *why = "the sound server went away";
          return false;
      }) {}

int SonavelSession::Start(platform::UniqueSocket socket, int bufferBytes, int64_t videoStartMs,
                          std::unique_ptr<SonavelSession>* session) {
    PrepareForSound(socket.Get(), bufferBytes);
    std::unique_ptr<SonavelSession> s(new SonavelSession(std::move(socket), bufferBytes));
    s->SetVideoStartTime(videoStartMs);
    const int rc = s->Open();
    if (rc != kSonavelOk) {
        return rc;  // s releases what it opened
    }
    *session = std::move(s);
    return kSonavelOk;
}

int SonavelSession::Open() {
    std::string why;
    m_pulse = PulseConnection::Connect("Pemu audio projection", &why);
    if (!m_pulse) {
        platform::Log(platform::LogLevel::kError, kLogArea, "no sound server to capture from: %s",
                      why.c_str());
        return kSonavelNoSoundServer;
    }
    {
        PulseConnection::Lock lock(*m_pulse);
        m_sink = std::make_unique<ProjectionSink>(*m_pulse);
        if (!m_sink->Create(&why)) {
            platform::Log(platform::LogLevel::kError, kLogArea, "%s", why.c_str());
            return kSonavelCaptureFailed;
        }
        m_capture = std::make_unique<MonitorCapture>(
            *m_pulse, [this](const uint8_t* data, size_t bytes, double firstSampleMs) {
                m_framer.Add(data, bytes, firstSampleMs);
            });
        m_framer.SetRecordingStart(static_cast<double>(platform::SystemClock().NowMs()));
        if (!m_capture->Start(m_sink->MonitorName(), &why) || !m_sink->TakeStreams(&why)) {
            platform::Log(platform::LogLevel::kError, kLogArea, "%s", why.c_str());
            return kSonavelCaptureFailed;
        }
    }
    m_thread = platform::StartThread("sonavel-send", [this] { Send(); });
    if (!m_thread) {
        platform::Log(platform::LogLevel::kError, kLogArea, "no thread to send the sound");
        return kSonavelNoResources;
    }
    return kSonavelOk;
}

void SonavelSession::Send() {
    const std::string why = m_sender.Run();
    if (!why.empty()) {
        platform::Log(platform::LogLevel::kWarning, kLogArea, "%s; the sound stream ended",
                      why.c_str());
        Release();
    }
}

void SonavelSession::Stop() {
    m_sender.Wake();
    {
        std::lock_guard<std::mutex> guard(m_socketLock);
        platform::ShutdownSocket(m_socket.Get());
    }
    if (m_thread) {
        m_thread->join();
        m_thread.reset();
    }
    Release();
}

void SonavelSession::Release() {
    std::lock_guard<std::mutex> guard(m_releaseLock);
    if (m_released) {
        return;
    }
    m_released = true;
    m_queue.Close();
    if (m_pulse) {
        PulseConnection::Lock lock(*m_pulse);
        m_capture.reset();
        m_sink.reset();
    }
    m_pulse.reset();
    std::lock_guard<std::mutex> socketGuard(m_socketLock);
    m_socket = platform::UniqueSocket();
}

}  // namespace sonavel
