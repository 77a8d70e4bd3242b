// The audio side of the simulated receiver: its strict reader of the
// sender's packets, and the receiver that keeps what a sender sent over a
// real loopback connection (on its own port, or on a connection it opened).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "tests/receiver/audio/AudioPacketReader.h"
#include "tests/receiver/audio/AudioReceiver.h"

namespace receiver_sim {
namespace {

using Bytes = std::vector<uint8_t>;

// One packet as a sender writes it; the fields a case breaks are set apart.
struct PacketSpec {
    // Each field defaults to a good packet, so a case only sets what it breaks or checks.
    uint32_t sequence = 0;
    uint32_t videoMs = 0;
    // Four stereo frames make a 16-byte payload, so a packet is 40 bytes with its header.
    uint32_t frames = 4;  // stereo frames of PCM that follow
    uint32_t rate = 44100;
    uint8_t channels = 2;
    uint8_t bits = 16;
    uint32_t magic = audio_wire::kMagic;
    uint16_t reserved = 0;
    // Left unset, Encode writes the real PCM size.
    std::optional<uint32_t> payloadBytes;  // what the header says, when not the PCM's size
};

// The PCM of `spec`: samples counting up from `seed`.
Bytes PcmOf(const PacketSpec& spec, int seed) {
    // Sample i is seed * 1000 + i, cut to 16 bits, so packets made with different seeds differ and
    // their order shows in the joined PCM.
    Bytes pcm(spec.frames * spec.channels * 2u);
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        platform::PutU16LE(&pcm[2 * i], static_cast<uint16_t>(seed * 1000 + static_cast<int>(i)));
    }
    return pcm;
}

// Lays out the 24-byte header in the wire order, all integers big-endian, and appends `pcm`
// whatever the header claims, so a size that does not match the payload can be sent.
Bytes Encode(const PacketSpec& spec, const Bytes& pcm) {
    Bytes out(audio_wire::kHeaderBytes);
    platform::PutU32BE(&out[0], spec.magic);
    platform::PutU32BE(&out[4], spec.sequence);
    platform::PutU32BE(&out[8], spec.videoMs);
    platform::PutU32BE(&out[12], spec.rate);
    out[16] = spec.channels;
    out[17] = spec.bits;
    platform::PutU16BE(&out[18], spec.reserved);
    platform::PutU32BE(&out[20], spec.payloadBytes.value_or(static_cast<uint32_t>(pcm.size())));
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

// Packet i gets seed i, which the tests use again to rebuild the PCM they expect.
Bytes Stream(const std::vector<PacketSpec>& specs) {
    Bytes out;
    for (size_t i = 0; i < specs.size(); ++i) {
        const Bytes p = Encode(specs[i], PcmOf(specs[i], static_cast<int>(i)));
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// 16384 stereo frames make 65536 bytes, the largest payload allowed. The 0-frame packet is a
// header alone, and the jump from sequence 1 to 5 is a gap the reader must accept.
TEST(AudioPacketReader, ReadsEachPacketWhateverTheReadsAre) {
    const std::vector<PacketSpec> specs = {{.sequence = 0, .videoMs = 0, .frames = 441},
                                           {.sequence = 1, .videoMs = 10, .frames = 0},
                                           {.sequence = 5, .videoMs = 70, .frames = 16384}};
    const Bytes stream = Stream(specs);
    // One byte at a time, 23 bytes so that every header is split across reads, and the whole
    // stream at once.
    for (const size_t step : {size_t{1}, size_t{23}, stream.size()}) {
        SCOPED_TRACE("reads of " + std::to_string(step) + " bytes");
        AudioPacketReader reader;
        std::vector<audio_wire::PacketHeader> headers;
        Bytes pcm;
        for (size_t at = 0; at < stream.size(); at += step) {
            reader.Append(stream.data() + at, std::min(step, stream.size() - at));
            AudioPacketReader::Item item;
            // Drains every packet completed by this append; a packet split over appends only
            // appears once its last byte has come.
            while ((item = reader.Next()) == AudioPacketReader::Item::kPacket) {
                headers.push_back(reader.Header());
                pcm.insert(pcm.end(), reader.Payload(),
                           reader.Payload() + reader.Header().payloadBytes);
            }
            // Between appends the reader must be waiting for bytes and must not be in error.
            ASSERT_EQ(item, AudioPacketReader::Item::kNeedMore) << reader.Error();
        }
        ASSERT_EQ(headers.size(), specs.size());
        Bytes expected;
        for (size_t i = 0; i < specs.size(); ++i) {
            EXPECT_EQ(headers[i].sequence, specs[i].sequence);
            EXPECT_EQ(headers[i].videoMs, specs[i].videoMs);
            EXPECT_EQ(headers[i].rate, 44100u);
            EXPECT_EQ(headers[i].channels, 2);
            EXPECT_EQ(headers[i].bits, 16);
            EXPECT_EQ(headers[i].payloadBytes, specs[i].frames * 4);
            const Bytes p = PcmOf(specs[i], static_cast<int>(i));
            expected.insert(expected.end(), p.begin(), p.end());
        }
        EXPECT_EQ(pcm, expected);
        // Nothing is left over once the last packet has been read.
        EXPECT_EQ(reader.Pending(), 0u);
    }
}

// Each stream: a good packet, then one that breaks a rule. The reader takes
// the good one, then stops at the header of the bad one (before its payload
// came: no oversized allocation) and stays in error.
TEST(AudioPacketReader, StopsAtTheFirstBadPacket) {
    struct Case {
        const char* what;
        PacketSpec bad;
        const char* error;
    };
    // Sequence 1 follows the good packet's 0; rate 44100 and 2 channels match it, so each case
    // breaks only its one field.
    const PacketSpec s{.sequence = 1};  // a good second packet
    auto with = [s](auto change) {
        PacketSpec p = s;
        change(p);
        return p;
    };
    // 65540 is just past the 65536 limit. 15 bytes is not a whole number of samples, and 18 is
    // whole samples but not whole 4-byte stereo frames. The last three cases are good on their own
    // and break only against the packet before them.
    const Case cases[] = {
        {"bad magic", with([](auto& p) { p.magic = 0x534E5632; }), "magic 0x534E5632"},
        {"rate of 0", with([](auto& p) { p.rate = 0; }), "sample rate 0"},
        {"rate too high", with([](auto& p) { p.rate = 384000; }), "sample rate 384000"},
        {"no channels", with([](auto& p) { p.channels = 0; }), "0 channels"},
        {"too many channels", with([](auto& p) { p.channels = 9; }), "9 channels"},
        {"8 bits", with([](auto& p) { p.bits = 8; }), "8 bits"},
        {"24 bits", with([](auto& p) { p.bits = 24; }), "24 bits"},
        {"reserved set", with([](auto& p) { p.reserved = 1; }), "reserved"},
        {"payload too large", with([](auto& p) { p.payloadBytes = 65540; }), "65540 bytes"},
        {"huge payload", with([](auto& p) { p.payloadBytes = 0xFFFFFFF0; }), "4294967280 bytes"},
        {"odd payload", with([](auto& p) { p.payloadBytes = 15; }), "whole number"},
        {"part stereo frame", with([](auto& p) { p.payloadBytes = 18; }), "4-byte frames"},
        {"sequence repeated", with([](auto& p) { p.sequence = 0; }), "sequence number 0 after 0"},
        {"rate changed", with([](auto& p) { p.rate = 48000; }), "format changed to 48000"},
        {"channels changed", with([](auto& p) { p.channels = 1; }), "1 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes good = Encode(PacketSpec{}, PcmOf(PacketSpec{}, 0));
        // No PCM, so unless a case sets payloadBytes the header claims 0 bytes, and the resize
        // keeps exactly the header; the reader must judge the header alone.
        Bytes header = Encode(c.bad, {});
        header.resize(audio_wire::kHeaderBytes);
        AudioPacketReader reader;
        reader.Append(good.data(), good.size());
        reader.Append(header.data(), header.size());
        ASSERT_EQ(reader.Next(), AudioPacketReader::Item::kPacket);
        EXPECT_EQ(reader.Next(), AudioPacketReader::Item::kError);
        EXPECT_NE(reader.Error().find(c.error), std::string::npos) << reader.Error();
        // Even a good packet appended after the error must not bring the reader back.
        reader.Append(good.data(), good.size());
        EXPECT_EQ(reader.Next(), AudioPacketReader::Item::kError) << "it read on";
    }
}

// A sender's end of a loopback connection.
class TestSender {
public:
    // To `port` of 127.0.0.1, or over `fd` when it is given.
    explicit TestSender(uint16_t port) {
        // When the connect fails, m_fd stays -1, so every Send returns false and the test's ASSERT
        // on Send reports it.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    // Takes ownership of an already connected `fd`; the unused bool only sets this constructor
    // apart from the one taking a port.
    explicit TestSender(int fd, bool) : m_fd(fd) {}
    ~TestSender() { Close(); }
    bool Send(const Bytes& bytes) {
        // MSG_NOSIGNAL turns a closed peer into an error rather than SIGPIPE; a short send counts
        // as a failure.
        return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                static_cast<ssize_t>(bytes.size());
    }
    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

// What a receiver logged, read once it has ended its connection.
class LogCapture {
public:
    // m_text and m_size are declared before m_file, so their initializers run before
    // open_memstream writes them and do not overwrite what it wrote.
    LogCapture() : m_file(::open_memstream(&m_text, &m_size)) {}
    ~LogCapture() {
        // The stream is closed before its buffer is freed, since closing may still write into it.
        std::fclose(m_file);
        std::free(m_text);
    }
    FILE* File() { return m_file; }
    std::string Text() {
        // open_memstream only updates m_text and m_size on a flush or close.
        std::fflush(m_file);
        return std::string(m_text, m_size);
    }

private:
    char* m_text = nullptr;
    size_t m_size = 0;
    FILE* m_file;
};

// A sender's stream arrives whole, in both ways a receiver takes it: on its
// own port and on a connection it opened to the sender.
TEST(AudioReceiver, KeepsWhatTheSenderSent) {
    for (const bool ownPort : {true, false}) {
        SCOPED_TRACE(ownPort ? "on its own port" : "on a connection it opened");
        LogCapture log;
        // Port 0 lets the system choose a free port, read back with Port().
        AudioReceiver receiver({.bindAddress = "127.0.0.1", .port = 0, .log = log.File()});
        std::optional<TestSender> sender;
        if (ownPort) {
            ASSERT_EQ(receiver.Start(), 0);
            sender.emplace(receiver.Port());
        } else {
            int pair[2];
            // The receiver gets one end as a connection it opened itself, and the test sends on
            // the other.
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            receiver.StartOn(pair[0]);
            sender.emplace(pair[1], true);
        }
        // No packet has come yet, so there is no arrival time.
        EXPECT_FALSE(receiver.FirstArrival());
        // Taken before sending, so every arrival time must be at or after it.
        const auto before = AudioReceiver::Clock::now();
        // The sender dropped packet 2.
        const std::vector<PacketSpec> specs = {{.sequence = 0, .videoMs = 3, .frames = 441},
                                               {.sequence = 1, .videoMs = 13, .frames = 441},
                                               {.sequence = 3, .videoMs = 33, .frames = 441}};
        ASSERT_TRUE(sender->Send(Stream(specs)));
        // The test waits for all three packets before closing, so the close ends the stream
        // between packets and the end is kClosed, not a cut.
        ASSERT_TRUE(receiver.WaitForPackets(3, 10000));
        sender->Close();
        ASSERT_TRUE(receiver.WaitForDisconnect(10000));

        const std::vector<AudioReceiver::Packet> packets = receiver.Packets();
        ASSERT_EQ(packets.size(), 3u);
        Bytes pcm;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(packets[i].sequence, specs[i].sequence);
            EXPECT_EQ(packets[i].videoMs, specs[i].videoMs);
            EXPECT_EQ(packets[i].payloadBytes, 441u * 4);
            // Connection ids count from 1.
            EXPECT_EQ(packets[i].connection, 1u);
            EXPECT_GE(packets[i].arrivedAt, before);
            const Bytes p = PcmOf(specs[i], static_cast<int>(i));
            pcm.insert(pcm.end(), p.begin(), p.end());
        }
        EXPECT_EQ(receiver.Pcm(), pcm);
        EXPECT_EQ(receiver.Samples().size(), pcm.size() / 2);
        EXPECT_EQ(receiver.FrameCount(), 3u * 441);
        // The second sample of packet 0 is 0 * 1000 + 1.
        EXPECT_EQ(receiver.Samples()[1], 1);
        // The first arrival is that of packet 0.
        EXPECT_EQ(receiver.FirstArrival(), packets.front().arrivedAt);
        EXPECT_EQ(receiver.Rate(), 44100u);
        EXPECT_EQ(receiver.Channels(), 2);
        EXPECT_EQ(receiver.LastEnd(), AudioReceiver::End::kClosed);
        EXPECT_EQ(receiver.Error(), "");
        EXPECT_NE(log.Text().find("connection 1 ended after 3 packets"), std::string::npos)
            << log.Text();
    }
}

// A stream that breaks the format or is cut inside a packet ends its
// connection with a log line; what came before stays, and the next
// connection (the sender started again) is read as ever.
TEST(AudioReceiver, EndsABadOrCutStreamAndTakesTheNextOne) {
    const Bytes good = Stream({{.sequence = 0, .frames = 100}});
    // Both the bad packet and the cut ones carry 4 stereo frames of seed 1.
    Bytes badMagic = Encode({.sequence = 1, .magic = 0x52494646}, PcmOf({}, 1));
    Bytes cutHeader = Encode({.sequence = 1}, PcmOf({}, 1));
    // Ten bytes, so the stream stops inside the 24-byte header.
    cutHeader.resize(10);
    Bytes cutPayload = Encode({.sequence = 1}, PcmOf({}, 1));
    // 24 + 16 = 40 bytes less one: the 39 bytes named in the expected log line.
    cutPayload.pop_back();
    struct Case {
        const char* what;
        Bytes tail;
        AudioReceiver::End end;
        const char* log;
        const char* error;
    };
    const Case cases[] = {
        {"bad magic", badMagic, AudioReceiver::End::kDropped,
         "connection 1 dropped after 1 packets: bad magic 0x52494646", "bad magic"},
        {"cut in a header", cutHeader, AudioReceiver::End::kCut,
         "connection 1 cut inside a packet (10 bytes of it came) after 1 packets", ""},
        {"cut in a payload", cutPayload, AudioReceiver::End::kCut,
         "connection 1 cut inside a packet (39 bytes of it came)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        AudioReceiver receiver({.bindAddress = "127.0.0.1", .port = 0, .log = log.File()});
        ASSERT_EQ(receiver.Start(), 0);
        {
            TestSender sender(receiver.Port());
            Bytes stream = good;
            stream.insert(stream.end(), c.tail.begin(), c.tail.end());
            ASSERT_TRUE(sender.Send(stream));
            ASSERT_TRUE(receiver.WaitForPackets(1, 10000));
            // The receiver drops a stream with a bad packet by itself; a cut is only seen once the
            // sender closes inside the packet.
            if (c.end != AudioReceiver::End::kDropped) {
                sender.Close();
            }
            ASSERT_TRUE(receiver.WaitForDisconnect(10000));
        }
        EXPECT_EQ(receiver.LastEnd(), c.end);
        EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
        // With an empty expected text find returns 0 whatever Error() holds, so this checks the
        // text only in the bad-magic case.
        EXPECT_EQ(receiver.Error().find(c.error), 0u) << receiver.Error();
        // Only the good packet before the bad or cut one is kept.
        EXPECT_EQ(receiver.PacketCount(), 1u);

        // A new connection on the same port, after the first has ended, must be read as connection
        // 2.
        TestSender again(receiver.Port());
        ASSERT_TRUE(again.Send(good));
        ASSERT_TRUE(receiver.WaitForPackets(2, 10000)) << "the next connection was not read";
        EXPECT_EQ(receiver.Packets()[1].connection, 2u);
        EXPECT_EQ(receiver.Connections(), 2u);
    }
}

}  // namespace
}  // namespace receiver_sim
