// One audio stream to a receiver: the sound server connection with the
// projection sink and the recording of its monitor, the packets cut from it,
// the bounded queue of unsent packets and the thread that sends them.
//
// The stream ends on Stop, or by itself when the connection is lost or the
// sound server goes away: its sending thread then puts the PC's sound back,
// closes the connection and ends; Stop afterwards only joins it.
//
// THREADING: Start, Stop and the destructor on one owner thread at a time;
// SetVideoStartTime from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/socket.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/AudioFramer.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/AudioSender.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/MonitorCapture.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/PacketQueue.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/ProjectionSink.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/PulseConnection.h"

namespace sonavel {

class SonavelSession {
public:
    // Streams over `socket` (connected; the session owns it). Returns
    // kSonavelOk with the running session in *session, or a negative
    // SonavelError (logged), the socket then closed and the PC's sound as
    // before.
    static int Start(platform::UniqueSocket socket, int bufferBytes, int64_t videoStartMs,
                     std::unique_ptr<SonavelSession>* session);
    ~SonavelSession() { Stop(); }
    SonavelSession(const SonavelSession&) = delete;
    SonavelSession& operator=(const SonavelSession&) = delete;

    void SetVideoStartTime(int64_t ms) { m_framer.SetVideoStartTime(ms); }
    // Ends the stream and waits for its thread; the PC's sound plays where it
    // did before. Nothing more once ended.
    void Stop();

private:
    SonavelSession(platform::UniqueSocket socket, int bufferBytes);
    int Open();
    void Send();
    // Stops the capture, puts the streams back, closes the sound server
    // connection and the socket; once.
    void Release();

    std::mutex m_socketLock;  // the socket is closed by whichever side ends first
    platform::UniqueSocket m_socket;
    PacketQueue m_queue;
    AudioFramer m_framer;
    AudioSender m_sender;
    std::unique_ptr<PulseConnection> m_pulse;
    std::unique_ptr<ProjectionSink> m_sink;
    std::unique_ptr<MonitorCapture> m_capture;
    std::mutex m_releaseLock;
    bool m_released = false;
    std::unique_ptr<std::thread> m_thread;
};

}  // namespace sonavel
