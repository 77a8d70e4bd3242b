// The audio-projection module as the client loads it, against a private sound
// server playing a tone and a receiver on loopback: the packets, the tone in
// them, the PC's speakers quiet while it runs and as before afterwards, the
// stop, the lost connection, the slow receiver and the refusals.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_endpoint.h"
#include "platform/clock.h"
#include "platform/dynload.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/ProgramOutput.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/private_pulse_server.h"
#include "tests/support/pulse_tone.h"
#include "tests/support/tone_analysis.h"
#include "tests/vrxclientsdk/VRXClient/audio/sonavel/sonavel_stream_reader.h"
#include "vrxclientsdk/VRXClient/audio/sonavel/SonavelApi.h"

namespace {

using sonaveltest::ReadOnePacket;
using sonaveltest::ReadPacket;
using testsupport::LoopbackPeer;
using testsupport::PrivatePulseServer;
using testsupport::ScopedEnv;

constexpr double kToneHz = 1000;
constexpr int kBuffer = 11008;  // the client's smallest
constexpr const char* kProjectionMonitor = "pemu_audio_projection.monitor";

size_t ThreadCount() {
    size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            n += e->d_name[0] != '.';
        }
        ::closedir(d);
    }
    return n;
}

bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class SonavelModuleTest : public testing::Test {
protected:
    void SetUp() override {
        if (!PrivatePulseServer::Installed()) {
            GTEST_SKIP() << "no sound server installed";
        }
        m_server = std::make_unique<PrivatePulseServer>();
        if (!m_server->Running()) {
            GTEST_SKIP() << "the private sound server did not start";
        }
        m_pulse = std::make_unique<ScopedEnv>("PULSE_SERVER", m_server->Address());
        std::string why;
        m_module = platform::DynamicLibrary::Load(kSonavelModuleName, &why);
        ASSERT_TRUE(m_module) << why;
        start = m_module->Entry<StartSonavelFn>(kStartSonavelEntry);
        startOnSocket = m_module->Entry<StartSonavelSFn>(kStartSonavelSEntry);
        stop = m_module->Entry<StopSonavelFn>(kStopSonavelEntry);
        setVideoStartTime = m_module->Entry<SetVideoStartTimeFn>(kSetVideoStartTimeEntry);
        ASSERT_TRUE(start && startOnSocket && stop && setVideoStartTime);
        // The sound library's threads (and a sanitizer's) come and go with
        // the first use: counted after one.
        ProjectionSinkGone();
        m_baseThreads = ThreadCount();
    }
    void TearDown() override {
        if (stop) {
            stop();
        }
    }

    std::string Server() const { return m_server->Address(); }
    void StopServer() { m_server->Stop(); }
    // The tone's share of what an output plays (its monitor).
    double ToneShareOn(const std::string& sink) {
        const auto heard = testsupport::RecordPulse(Server(), sink + ".monitor", 300);
        return testsupport::ToneShare(heard, 2, 0, 44100, kToneHz);
    }
    // The PC's own output.
    double LocalToneShare() { return ToneShareOn(PrivatePulseServer::kSinkName); }
    // Runs pactl against the test's server; its output without the line end
    // ("" when it fails).
    std::string Pactl(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--server=" + Server()};
        all.insert(all.end(), args.begin(), args.end());
        std::optional<std::string> text = testsupport::RunForOutput("/usr/bin/pactl", all);
        if (!text) {
            return {};
        }
        while (!text->empty() && text->back() == '\n') {
            text->pop_back();
        }
        return text->empty() ? "ok" : *text;
    }
    // The projection's own output is gone.
    bool ProjectionSinkGone() {
        return testsupport::RecordPulse(Server(), kProjectionMonitor, 20).empty();
    }
    // Reads `count` packets and checks each one's header; the sequence
    // numbers continue from `firstSequence`.
    std::vector<ReadPacket> ReadPackets(int fd, size_t count, uint32_t firstSequence = 0) {
        std::vector<ReadPacket> packets;
        uint32_t lastOffset = 0;
        for (size_t i = 0; i < count; ++i) {
            auto packet = ReadOnePacket(fd);
            if (!packet) {
                ADD_FAILURE() << "packet " << i << " did not come";
                break;
            }
            EXPECT_EQ(packet->magic, 0x534E5631u);
            EXPECT_EQ(packet->sequence, firstSequence + i);
            EXPECT_EQ(packet->rate, 44100u);
            EXPECT_EQ(packet->channels, 2);
            EXPECT_EQ(packet->bits, 16);
            EXPECT_EQ(packet->reserved, 0);
            // Whole frames of 10 to 20 ms.
            EXPECT_EQ(packet->samples.size() % 2, 0u);
            EXPECT_GE(packet->samples.size(), 882u);
            EXPECT_LE(packet->samples.size(), 1764u);
            EXPECT_GE(packet->videoOffsetMs, lastOffset);
            lastOffset = packet->videoOffsetMs;
            packets.push_back(std::move(*packet));
        }
        return packets;
    }
    static std::vector<int16_t> Samples(const std::vector<ReadPacket>& packets, size_t from) {
        std::vector<int16_t> all;
        for (size_t i = from; i < packets.size(); ++i) {
            all.insert(all.end(), packets[i].samples.begin(), packets[i].samples.end());
        }
        return all;
    }
    static double ToneShareOf(const std::vector<ReadPacket>& packets, double hz) {
        // The last half: the first packets may hold the stream's start.
        return testsupport::ToneShare(Samples(packets, packets.size() / 2), 2, 0, 44100, hz);
    }

    StartSonavelFn start = nullptr;
    StartSonavelSFn startOnSocket = nullptr;
    StopSonavelFn stop = nullptr;
    SetVideoStartTimeFn setVideoStartTime = nullptr;
    size_t m_baseThreads = 0;

private:
    std::unique_ptr<PrivatePulseServer> m_server;
    std::unique_ptr<ScopedEnv> m_pulse;
    std::unique_ptr<platform::DynamicLibrary> m_module;
};

TEST_F(SonavelModuleTest, StreamsWhatThePcPlaysWhileItsSpeakersStayQuiet) {
    const struct {
        const char* what;
        bool handedSocket;
        bool toneFirst;  // else a stream that starts during the projection
    } rows[] = {
        {"to the receiver's address, a tone already playing", false, true},
        {"over a handed connection, a tone started meanwhile", true, false},
    };
    auto output = platform::AudioEndpoint::Create();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<testsupport::PulseTone> tone;
        if (row.toneFirst) {
            tone = std::make_unique<testsupport::PulseTone>(Server(), kToneHz);
            ASSERT_TRUE(tone->WaitPlaying());
            ASSERT_GT(LocalToneShare(), 0.3);
        }
        LoopbackPeer peer;
        const uint64_t videoStart = platform::SystemClock().NowMs();
        setVideoStartTime(static_cast<long>(videoStart));
        const auto started = std::chrono::steady_clock::now();
        if (row.handedSocket) {
            const int socket = peer.ConnectAndAccept();
            ASSERT_GE(socket, 0);
            ASSERT_EQ(startOnSocket(socket, 44100, 2, 16, kBuffer), 0);
        } else {
            ASSERT_EQ(start("127.0.0.1", peer.Port(), 44100, 2, 16, kBuffer), 0);
            ASSERT_TRUE(peer.Accept());
        }
        // The sound comes at once (with a wide margin: the fault this
        // catches held it back for two seconds).
        pollfd first{peer.ClientFd(), POLLIN, 0};
        ASSERT_EQ(::poll(&first, 1, 5000), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        uint32_t sequence = 0;
        if (!row.toneFirst) {
            tone = std::make_unique<testsupport::PulseTone>(Server(), kToneHz);
            ASSERT_TRUE(tone->WaitPlaying());
            // The test's output idles in 2-second blocks (a null sink nobody
            // records): a stream born there plays from the next block on.
            for (bool heard = false; !heard && sequence < 400; sequence += 10) {
                const auto some = ReadPackets(peer.ClientFd(), 10, sequence);
                ASSERT_EQ(some.size(), 10u);
                heard = ToneShareOf(some, kToneHz) > 0.3;
            }
        }
        auto packets = ReadPackets(peer.ClientFd(), 40, sequence);
        ASSERT_EQ(packets.size(), 40u);
        // The time since the picture's start is counted from it.
        const uint64_t now = platform::SystemClock().NowMs();
        EXPECT_LE(packets.back().videoOffsetMs, now - videoStart);
        EXPECT_GT(packets.back().videoOffsetMs, 0u);
        EXPECT_GT(ToneShareOf(packets, kToneHz), 0.3);
        EXPECT_LT(ToneShareOf(packets, 1500), 0.05);
        // The speakers play nothing while their sound goes to the receiver.
        EXPECT_EQ(testsupport::Peak(testsupport::RecordPulse(
                      Server(), std::string(PrivatePulseServer::kSinkName) + ".monitor", 200)),
                  0);
        // The projection mutes the PC's output: the receiver still hears.
        ASSERT_TRUE(output->SetMute(true));
        packets = ReadPackets(peer.ClientFd(), 30, sequence + 40);
        EXPECT_GT(ToneShareOf(packets, kToneHz), 0.3);

        stop();
        EXPECT_TRUE(sonaveltest::EndsWithin(peer.ClientFd(), 2000));
        EXPECT_TRUE(ProjectionSinkGone());
        ASSERT_TRUE(output->SetMute(false));  // the projection's stop
        EXPECT_GT(LocalToneShare(), 0.3);
        tone.reset();
        EXPECT_EQ(ThreadCount(), m_baseThreads);
    }
}

TEST_F(SonavelModuleTest, ALostConnectionEndsTheStreamAndTheNextStartWorks) {
    testsupport::PulseTone tone(Server(), kToneHz);
    ASSERT_TRUE(tone.WaitPlaying());
    ASSERT_GT(LocalToneShare(), 0.3);  // the PC plays
    const size_t withTone = ThreadCount();
    {
        LoopbackPeer peer;
        ASSERT_EQ(start("127.0.0.1", peer.Port(), 44100, 2, 16, kBuffer), 0);
        ASSERT_TRUE(peer.Accept());
        ASSERT_EQ(ReadPackets(peer.ClientFd(), 5).size(), 5u);
        peer.CloseClient();
        // The module ends by itself: the PC plays as before, nothing is left.
        EXPECT_TRUE(WaitUntil([&] { return ProjectionSinkGone(); }));
        EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == withTone; }));
        EXPECT_GT(LocalToneShare(), 0.3);
    }
    // A new start, and a start while that one runs: each begins at 0, the
    // one replaced ends.
    LoopbackPeer first, second;
    ASSERT_EQ(start("127.0.0.1", first.Port(), 44100, 2, 16, kBuffer), 0);
    ASSERT_TRUE(first.Accept());
    EXPECT_GT(ToneShareOf(ReadPackets(first.ClientFd(), 30), kToneHz), 0.3);
    ASSERT_EQ(startOnSocket(second.ConnectAndAccept(), 44100, 2, 16, kBuffer), 0);
    EXPECT_TRUE(sonaveltest::EndsWithin(first.ClientFd(), 2000));
    EXPECT_EQ(ReadPackets(second.ClientFd(), 5).size(), 5u);
    stop();
    stop();  // nothing more
    EXPECT_TRUE(sonaveltest::EndsWithin(second.ClientFd(), 2000));
    EXPECT_TRUE(ProjectionSinkGone());
    EXPECT_EQ(ThreadCount(), withTone);
}

TEST_F(SonavelModuleTest, TheSoundServerGoingAwayEndsTheStream) {
    LoopbackPeer peer;
    ASSERT_EQ(start("127.0.0.1", peer.Port(), 44100, 2, 16, kBuffer), 0);
    ASSERT_TRUE(peer.Accept());
    ASSERT_EQ(ReadPackets(peer.ClientFd(), 5).size(), 5u);
    StopServer();
    // The module ends by itself: the receiver's connection closes, nothing
    // of it is left.
    EXPECT_TRUE(sonaveltest::EndsWithin(peer.ClientFd(), 3000));
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == m_baseThreads; }));
    stop();
}

TEST_F(SonavelModuleTest, ASlowReceiverMissesTheOldestSoundNotTheNewest) {
    testsupport::PulseTone tone(Server(), kToneHz);
    ASSERT_TRUE(tone.WaitPlaying());
    LoopbackPeer peer;
    const int small = 4096;
    ::setsockopt(peer.ListenFd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(start("127.0.0.1", peer.Port(), 44100, 2, 16, kBuffer), 0);
    ASSERT_TRUE(peer.Accept());
    // The receiver reads nothing for 1.5 s (150 packets of sound).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<uint32_t> sequences;
    for (int i = 0; i < 80; ++i) {
        auto packet = ReadOnePacket(peer.ClientFd());
        ASSERT_TRUE(packet);
        sequences.push_back(packet->sequence);
    }
    // What waited unsent was bounded: a run of the first packets (a sending
    // thread slow to start may have lost the very first ones already), then
    // a gap up to what was played last; the stream goes on from there.
    size_t gap = 1;
    while (gap < sequences.size() && sequences[gap] == sequences[gap - 1] + 1) {
        ++gap;
    }
    ASSERT_LT(gap, sequences.size()) << "no packet was dropped";
    EXPECT_LT(gap, 60u);
    EXPECT_GE(sequences[gap], 100u);
    for (size_t i = gap + 1; i < sequences.size(); ++i) {
        EXPECT_GT(sequences[i], sequences[i - 1]);
    }
}

TEST_F(SonavelModuleTest, AStreamWhoseOutputWentAwayReturnsToTheDefaultOfNow) {
    const std::string other = Pactl({"load-module", "module-null-sink", "sink_name=pemu_other"});
    ASSERT_FALSE(other.empty());
    testsupport::PulseTone tone(Server(), kToneHz, "pemu_other");
    ASSERT_TRUE(tone.WaitPlaying());
    ASSERT_GT(ToneShareOn("pemu_other"), 0.3);
    LoopbackPeer peer;
    ASSERT_EQ(start("127.0.0.1", peer.Port(), 44100, 2, 16, kBuffer), 0);
    ASSERT_TRUE(peer.Accept());
    ASSERT_EQ(ReadPackets(peer.ClientFd(), 5).size(), 5u);
    // Meanwhile its output is unplugged and the user chooses headphones.
    ASSERT_FALSE(Pactl({"unload-module", other}).empty());
    ASSERT_FALSE(Pactl({"load-module", "module-null-sink", "sink_name=pemu_headphones"}).empty());
    ASSERT_FALSE(Pactl({"set-default-sink", "pemu_headphones"}).empty());
    stop();
    EXPECT_GT(ToneShareOn("pemu_headphones"), 0.3);
    EXPECT_LT(ToneShareOn(PrivatePulseServer::kSinkName), 0.05);
}

TEST_F(SonavelModuleTest, AProjectionSinkLeftBehindIsReplaced) {
    // A process that ended while projecting left its sink, with a stream on it.
    ASSERT_FALSE(
        Pactl({"load-module", "module-null-sink", "sink_name=pemu_audio_projection"}).empty());
    testsupport::PulseTone tone(Server(), kToneHz, "pemu_audio_projection");
    ASSERT_TRUE(tone.WaitPlaying());
    EXPECT_LT(LocalToneShare(), 0.05);

    LoopbackPeer peer;
    ASSERT_EQ(start("127.0.0.1", peer.Port(), 44100, 2, 16, kBuffer), 0);
    ASSERT_TRUE(peer.Accept());
    EXPECT_GT(ToneShareOf(ReadPackets(peer.ClientFd(), 30), kToneHz), 0.3);
    stop();
    EXPECT_TRUE(ProjectionSinkGone());
    EXPECT_GT(LocalToneShare(), 0.3);
}

TEST_F(SonavelModuleTest, RefusalsSayWhyAndLeaveNothingBehind) {
    testsupport::TempDir dir;
    LoopbackPeer peer;
    const struct {
        const char* what;
        std::function<int()> call;
        int code;
    } rows[] = {
        {"48000 Hz", [&] { return start("127.0.0.1", peer.Port(), 48000, 2, 16, kBuffer); },
         kSonavelBadFormat},
        {"mono", [&] { return start("127.0.0.1", peer.Port(), 44100, 1, 16, kBuffer); },
         kSonavelBadFormat},
        {"8 bits over a socket",
         [&] { return startOnSocket(peer.ConnectAndAccept(), 44100, 2, 8, kBuffer); },
         kSonavelBadFormat},
        {"no address", [&] { return start(nullptr, peer.Port(), 44100, 2, 16, kBuffer); },
         kSonavelBadArgument},
        {"a name", [&] { return start("localhost", peer.Port(), 44100, 2, 16, kBuffer); },
         kSonavelBadArgument},
        {"port 0", [&] { return start("127.0.0.1", 0, 44100, 2, 16, kBuffer); },
         kSonavelBadArgument},
        {"no socket", [&] { return startOnSocket(-1, 44100, 2, 16, kBuffer); },
         kSonavelBadArgument},
        {"a pipe",
         [&] {
             int fds[2];
             if (::pipe(fds) != 0) {
                 return 0;
             }
             ::close(fds[1]);
             return startOnSocket(fds[0], 44100, 2, 16, kBuffer);
         },
         kSonavelBadArgument},
        {"nobody listening",
         [&] { return start("127.0.0.1", LoopbackPeer::ClosedPort(), 44100, 2, 16, kBuffer); },
         kSonavelConnectFailed},
        {"no sound server",
         [&] {
             ScopedEnv none("PULSE_SERVER", "unix:" + dir.File("none"));
             return startOnSocket(peer.ConnectAndAccept(), 44100, 2, 16, kBuffer);
         },
         kSonavelNoSoundServer},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.call(), row.code);
        // A connection made or handed is closed.
        if (peer.ClientFd() >= 0) {
            EXPECT_TRUE(sonaveltest::EndsWithin(peer.ClientFd(), 2000));
            peer.CloseClient();
        }
        EXPECT_TRUE(ProjectionSinkGone());
        EXPECT_EQ(ThreadCount(), m_baseThreads);
    }
}

}  // namespace
