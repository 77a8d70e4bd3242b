#include "tests/receiver/audio/AudioReceiver.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/receiver/audio/AudioPacketReader.h"
#include "tests/receiver/audio/WavWriter.h"
#include "tests/receiver/usb/LoopbackListener.h"

namespace receiver_sim {
namespace {

// How often the reading thread looks at its stop flag.
constexpr int kPollMs = 5;
// One read: a few packets of 10-20 ms of CD-quality sound.
constexpr size_t kReadBytes = 64 * 1024;

}  // namespace

AudioReceiver::AudioReceiver(Options options) : m_options(std::move(options)) {}

AudioReceiver::~AudioReceiver() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
    }
}

int AudioReceiver::Start() {
    m_listenFd = ListenOn(m_options.bindAddress.c_str(), m_options.port, &m_port);
    if (m_listenFd < 0) {
        return m_listenFd;
    }
    m_thread = std::thread([this] {
        AcceptUntil(m_listenFd, m_stop, [this](int fd) {
            Serve(fd);
            ::close(fd);
        });
    });
    return 0;
}

void AudioReceiver::StartOn(int fd) {
    m_thread = std::thread([this, fd] {
        Serve(fd);
        ::close(fd);
    });
}

void AudioReceiver::Log(const std::string& text) {
    if (m_options.log) {
        std::fprintf(m_options.log, "[audio] %s\n", text.c_str());
    }
}

void AudioReceiver::Serve(int fd) {
    size_t id = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        id = ++m_connections;
        m_connected = true;
        m_lastEnd = End::kOpen;
    }
    const std::string name = "connection " + std::to_string(id);
    Log(name + ": the sender's sound comes");
    AudioPacketReader reader;
    std::vector<uint8_t> chunk(kReadBytes);
    size_t packets = 0;
    End end = End::kDropped;
    std::string violation;
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) < 0) {
            break;
        }
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (n <= 0) {
            end = reader.Pending() > 0 ? End::kCut : End::kClosed;
            break;
        }
        const Clock::time_point now = Clock::now();
        reader.Append(chunk.data(), static_cast<size_t>(n));
        AudioPacketReader::Item item;
        while ((item = reader.Next()) == AudioPacketReader::Item::kPacket) {
            const audio_wire::PacketHeader& h = reader.Header();
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_rate == 0) {
                m_rate = h.rate;
                m_channels = h.channels;
            } else if (h.rate != m_rate || h.channels != m_channels) {
                violation = "format " + std::to_string(h.rate) + " Hz, " +
                            std::to_string(h.channels) +
                            " channels differs from the first stream's";
                break;
            }
            m_packets.push_back({id, h.sequence, h.videoMs, h.payloadBytes, now});
            m_pcm.insert(m_pcm.end(), reader.Payload(), reader.Payload() + h.payloadBytes);
            ++packets;
            m_changed.notify_all();
        }
        if (item == AudioPacketReader::Item::kError) {
            violation = reader.Error();
        }
        if (!violation.empty()) {
            break;
        }
    }
    if (!violation.empty()) {
        Log(name + " dropped after " + std::to_string(packets) + " packets: " + violation);
    } else if (end == End::kCut) {
        Log(name + " cut inside a packet (" + std::to_string(reader.Pending()) +
            " bytes of it came) after " + std::to_string(packets) + " packets");
    } else {
        Log(name + " ended after " + std::to_string(packets) + " packets");
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!violation.empty() && m_error.empty()) {
            m_error = violation;
        }
        m_connected = false;
        m_lastEnd = end;
    }
    m_changed.notify_all();
}

std::vector<AudioReceiver::Packet> AudioReceiver::Packets() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_packets;
}

size_t AudioReceiver::PacketCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_packets.size();
}

std::vector<uint8_t> AudioReceiver::Pcm() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pcm;
}

std::vector<int16_t> AudioReceiver::Samples() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<int16_t> samples(m_pcm.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(m_pcm[2 * i] | (m_pcm[2 * i + 1] << 8));
    }
    return samples;
}

size_t AudioReceiver::FrameCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_channels == 0 ? 0 : m_pcm.size() / (2u * m_channels);
}

uint32_t AudioReceiver::Rate() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_rate;
}

uint8_t AudioReceiver::Channels() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_channels;
}

std::optional<AudioReceiver::Clock::time_point> AudioReceiver::FirstArrival() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_packets.empty()) {
        return std::nullopt;
    }
    return m_packets.front().arrivedAt;
}

bool AudioReceiver::WaitForPackets(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_packets.size() >= count; });
}

bool AudioReceiver::WaitForDisconnect(int timeoutMs) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return !m_connected; });
}

size_t AudioReceiver::Connections() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connections;
}

AudioReceiver::End AudioReceiver::LastEnd() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastEnd;
}

std::string AudioReceiver::Error() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_error;
}

bool AudioReceiver::WriteWav(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_packets.empty()) {
        *error = "no sound came";
        return false;
    }
    return receiver_sim::WriteWav(path, m_rate, m_channels, m_pcm, error);
}

}  // namespace receiver_sim
