// The module's C entry points: one audio stream per process, started,
// replaced and stopped under one lock.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/AudioPacket.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/ReceiverConnection.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/SonavelApi.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/SonavelSession.h"

namespace sonavel {
namespace {

constexpr char kLogArea[] = "audio projection";
// Limits the connect wait in StartToAddress.
constexpr int kConnectTimeoutMs = 3000;
// The C API's log levels are passed on as the platform's level values, so the two sets must stay
// numerically equal.
static_assert(static_cast<int>(platform::LogLevel::kError) == kSonavelLogError &&
              static_cast<int>(platform::LogLevel::kWarning) == kSonavelLogWarning &&
              static_cast<int>(platform::LogLevel::kInfo) == kSonavelLogInfo);

// Holds at most one session. Every public call takes m_lock, so a start, a stop and a time update
// never overlap.
class SonavelService {
public:
    // Ends a stream still running when the module is unloaded.
    ~SonavelService() { Stop(); }

    int StartToAddress(const char* address, int port, int rate, int channels, int bits,
                       int bufferBytes) {
        std::lock_guard<std::mutex> guard(m_lock);
        // Any running stream ends first, so a start that fails leaves no stream running.
        EndLocked();
        if (!FormatSupported(rate, channels, bits)) {
            return kSonavelBadFormat;
        }
        in_addr parsed{};
        // Checked here as well, so that a bad address or port is reported as a bad argument rather
        // than as a connect failure.
        if (!address || !platform::ParseIPv4(address, &parsed) || port <= 0 || port > 65535) {
            platform::Log(platform::LogLevel::kError, kLogArea,
                          "not a receiver address and port: %s port %d",
                          address ? address : "(none)", port);
            return kSonavelBadArgument;
        }
        std::string why;
        platform::UniqueSocket socket = ConnectToReceiver(address, port, kConnectTimeoutMs, &why);
        if (!socket.Valid()) {
            platform::Log(platform::LogLevel::kError, kLogArea, "%s port %d: %s", address, port,
                          why.c_str());
            return kSonavelConnectFailed;
        }
        return BeginLocked(std::move(socket), bufferBytes);
    }

    int StartOnSocket(int socket, int rate, int channels, int bits, int bufferBytes) {
        // The socket is ours from here on, whatever follows.
        platform::UniqueSocket owned(socket < 0 ? platform::kInvalidSocket : socket);
        std::lock_guard<std::mutex> guard(m_lock);
        EndLocked();
        if (!FormatSupported(rate, channels, bits)) {
            return kSonavelBadFormat;
        }
        std::string why;
        if (!owned.Valid() || !IsConnectedStream(owned.Get(), &why)) {
            platform::Log(platform::LogLevel::kError, kLogArea, "socket %d: %s", socket,
                          owned.Valid() ? why.c_str() : "no socket");
            return kSonavelBadArgument;
        }
        return BeginLocked(std::move(owned), bufferBytes);
    }

    void Stop() {
        std::lock_guard<std::mutex> guard(m_lock);
        EndLocked();
    }

    // Kept even without a session, so a stream started later begins with this time.
    void SetVideoStartTime(long ms) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_videoStartMs = ms;
        if (m_session) {
            m_session->SetVideoStartTime(ms);
        }
    }

private:
    static bool FormatSupported(int rate, int channels, int bits) {
        if (rate == kSampleRate && channels == kChannels && bits == kBitsPerSample) {
            return true;
        }
        platform::Log(platform::LogLevel::kError, kLogArea,
                      "format %d Hz, %d channels, %d bits not supported (only %d Hz, %d "
                      "channels, %d bits)",
                      rate, channels, bits, kSampleRate, kChannels, kBitsPerSample);
        return false;
    }

    // Returns SonavelSession::Start's code unchanged; m_session is what EndLocked later stops.
    int BeginLocked(platform::UniqueSocket socket, int bufferBytes) {
        const int rc =
            SonavelSession::Start(std::move(socket), bufferBytes, m_videoStartMs, &m_session);
        if (rc == kSonavelOk) {
            platform::Log(platform::LogLevel::kInfo, kLogArea, "sound stream started");
        }
        return rc;
    }

    // Stop runs before the reset, so the session ends its work before it is destroyed.
    void EndLocked() {
        if (m_session) {
            m_session->Stop();
            m_session.reset();
            platform::Log(platform::LogLevel::kInfo, kLogArea, "sound stream stopped");
        }
    }

    std::mutex m_lock;
    std::unique_ptr<SonavelSession> m_session;
    int64_t m_videoStartMs = 0;
};

class LogForwarding;
LogForwarding& Forwarding();

SonavelService& Service() {
    // Made first, so that it outlives the service's last line at unload.
    Forwarding();
    // Local statics are destroyed in reverse order of construction. At unload, the service's
    // destructor can therefore still log "sound stream stopped" through the forwarding, which is
    // still alive.
    static SonavelService service;
    return service;
}

// Where the log lines go: the module's platform log hands each to the
// program's receiver under this lock, so that a receiver replaced is never
// called again.
class LogForwarding {
public:
    void Set(SonavelLogFn log, void* context) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_log = log;
        m_context = context;
        // The platform sink is installed once, on the first non-null receiver, and later calls
        // only swap the receiver and context. Clearing the receiver sends lines to stderr.
        if (log && !m_installed) {
            platform::SetLogSink([this](platform::LogLevel level, std::string_view area,
                                        std::string_view text) { Deliver(level, area, text); });
            m_installed = true;
        }
    }

private:
    void Deliver(platform::LogLevel level, std::string_view area, std::string_view text) {
        // The line is built before locking, so the lock covers only the delivery.
        const std::string line = std::string(area) + ": " + std::string(text);
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_log) {
            // Called under m_lock, so a Set that replaces the receiver waits for a call in
            // progress to finish.
            m_log(m_context, static_cast<int>(level), line.c_str());
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    std::mutex m_lock;
    SonavelLogFn m_log = nullptr;
    void* m_context = nullptr;
    bool m_installed = false;
};

LogForwarding& Forwarding() {
    static LogForwarding forwarding;
    return forwarding;
}

}  // namespace
}  // namespace sonavel

extern "C" {

// Each exported call goes through the one process-wide service, which is built on first use.
__attribute__((visibility("default"))) int StartSonavel(const char* address, int port, int rate,
                                                        int channels, int bits, int bufferBytes) {
    return sonavel::Service().StartToAddress(address, port, rate, channels, bits, bufferBytes);
}

__attribute__((visibility("default"))) int StartSonavelS(int socket, int rate, int channels,
                                                         int bits, int bufferBytes) {
    return sonavel::Service().StartOnSocket(socket, rate, channels, bits, bufferBytes);
}

__attribute__((visibility("default"))) void StopSonavel() {
    sonavel::Service().Stop();
}

__attribute__((visibility("default"))) void SetVideoStartTime(long firstCaptureTime) {
    sonavel::Service().SetVideoStartTime(firstCaptureTime);
}

// Goes straight to the forwarding, so setting the log does not construct the service.
__attribute__((visibility("default"))) void SetSonavelLog(SonavelLogFn log, void* context) {
    sonavel::Forwarding().Set(log, context);
}
}
