// The simulated receiver's audio side: takes the sender's sound stream
// (AudioWire.h) on its own TCP port (1688 by default) or, in sender-server
// mode, on the third connection the receiver opened to the sender, reads it
// with the strict AudioPacketReader and keeps what came: each packet's
// sequence number, its time from the video start and when it arrived, and
// the PCM of all packets in order.
//
// One connection at a time; a later one (the sender started again) adds to
// what the earlier ones brought. A protocol violation is logged, recorded in
// Error() and ends that connection; a stream cut inside a packet is logged.
// The receiver never answers: the stream goes one way.
//
// Its own thread reads; every public method may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/receiver/audio/AudioWire.h"

namespace receiver_sim {

class AudioReceiver {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        std::string bindAddress = "127.0.0.1";
        uint16_t port = audio_wire::kPort;  // 0: any free port
        FILE* log = nullptr;                // a line per connection and its end; nullptr: none
    };

    struct Packet {
        size_t connection = 0;  // 1 for the first connection
        uint32_t sequence = 0;
        uint32_t videoMs = 0;
        uint32_t payloadBytes = 0;
        Clock::time_point arrivedAt;  // when the read that completed it returned
    };

    // How the last connection ended.
    enum class End {
        kOpen,     // not ended (or none yet)
        kClosed,   // the sender closed it after a whole packet
        kCut,      // it ended inside a packet
        kDropped,  // this receiver ended it: a protocol violation, or the receiver stopped
    };

    explicit AudioReceiver(Options options);
    ~AudioReceiver();  // ends the thread and closes every socket
    AudioReceiver(const AudioReceiver&) = delete;
    AudioReceiver& operator=(const AudioReceiver&) = delete;

    // Listens on the bind address and port and starts the thread: 0, or
    // minus the system error.
    int Start();
    // Instead of Start: reads `fd`, a connection this receiver opened to a
    // sender that listens, and no other. Takes `fd`.
    void StartOn(int fd);
    uint16_t Port() const { return m_port; }

    std::vector<Packet> Packets();
    size_t PacketCount();
    // The PCM of every packet in order: 16-bit little-endian samples,
    // channels interleaved.
    std::vector<uint8_t> Pcm();
    // The PCM as samples.
    std::vector<int16_t> Samples();
    // How many frames (a sample of each channel) came.
    size_t FrameCount();
    // The stream's format, from its first packet; 0 before.
    uint32_t Rate();
    uint8_t Channels();
    // When the first packet arrived; nullopt before.
    std::optional<Clock::time_point> FirstArrival();

    // Waits until `count` packets came in all, or `timeoutMs` of real time
    // passed. True when the count was reached.
    bool WaitForPackets(size_t count, int timeoutMs);
    // Waits until the current connection has ended (or none is open).
    bool WaitForDisconnect(int timeoutMs);

    size_t Connections();
    End LastEnd();
    // The first violation seen, or an empty text.
    std::string Error();

    // Writes what came as a WAV file; false with the reason in *error when
    // nothing came or the file cannot be written.
    bool WriteWav(const std::string& path, std::string* error);

private:
    void Serve(int fd);
    void Log(const std::string& text);

    Options m_options;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_connected = false;
    std::vector<Packet> m_packets;
    std::vector<uint8_t> m_pcm;
    uint32_t m_rate = 0;
    uint8_t m_channels = 0;
    size_t m_connections = 0;
    End m_lastEnd = End::kOpen;
    std::string m_error;
};

}  // namespace receiver_sim
