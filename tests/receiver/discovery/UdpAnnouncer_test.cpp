// The simulator's discovery side answering on its own thread.
#include "tests/receiver/discovery/UdpAnnouncer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/socket.h"

namespace receiver_sim {
namespace {

class AnnouncerThreadTest : public testing::Test {
protected:
    void SetUp() override {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
        ASSERT_EQ(bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        // A port free on 127.0.0.2, found by letting the system pick one.
        const int probe = socket(AF_INET, SOCK_DGRAM, 0);
        inet_pton(AF_INET, "127.0.0.2", &local.sin_addr);
        ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        socklen_t length = sizeof local;
        getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length);
        close(probe);
        m_port = ntohs(local.sin_port);
    }
    void TearDown() override { close(m_fd); }

    void Send(const char* data, size_t length) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        inet_pton(AF_INET, "127.0.0.2", &to.sin_addr);
        ASSERT_EQ(sendto(m_fd, data, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(length));
    }

    // One answer within 10 s: its bytes (empty when none came) and where
    // it came from.
    struct Answer {
        std::vector<uint8_t> bytes;
        sockaddr_in from{};
    };
    Answer Receive() {
        Answer a;
        if (platform::PollReadable(m_fd, 10000) != 1) {
            return a;
        }
        uint8_t reply[200] = {};
        socklen_t fromLength = sizeof a.from;
        const ssize_t n = recvfrom(m_fd, reply, sizeof reply, 0,
                                   reinterpret_cast<sockaddr*>(&a.from), &fromLength);
        a.bytes.assign(reply, reply + std::max<ssize_t>(n, 0));
        return a;
    }

    int m_fd = -1;
    uint16_t m_port = 0;
};

TEST_F(AnnouncerThreadTest, AnswersQueriesOnlyWithTheConfiguredReply) {
    ReceiverAnnouncement info;
    info.ipv4 = "127.0.0.2";
    info.name = "Threaded";
    info.commandPort = 0x1234;
    AnnouncerConfig config;
    config.bindAddress = "127.0.0.2";
    config.ports = {m_port};
    config.record = info.Encode();
    config.reply = AnnounceReply::kLongRecord;
    UdpAnnouncer announcer(config);
    ASSERT_EQ(announcer.Start(), 0);

    Send("VRPX", 4);  // not a query: no answer
    Send("VRPS", 4);
    const Answer a = Receive();
    announcer.Stop();

    ASSERT_EQ(a.bytes.size(), 129u);
    EXPECT_EQ(ntohs(a.from.sin_port), m_port);
    const uint8_t* reply = a.bytes.data();
    EXPECT_EQ(std::memcmp(reply, "QKPP", 4), 0);
    EXPECT_EQ(reply[8], 0x12);  // big-endian on the wire
    EXPECT_EQ(reply[9], 0x34);
    EXPECT_EQ(std::memcmp(reply + 16, "Threaded", 9), 0);
    EXPECT_EQ(reply[118], 6);
    ASSERT_EQ(announcer.Queries().size(), 1u);
    EXPECT_EQ(announcer.Queries()[0].localPort, m_port);
    EXPECT_EQ(platform::PollReadable(m_fd, 0), 0);  // the other datagram went unanswered
}

// A neighbour answers every query as well: its own record, from its own
// address and the same port, beside the receiver's.
TEST_F(AnnouncerThreadTest, NeighboursAnswerEachQueryFromTheirOwnAddress) {
    ReceiverAnnouncement own;
    own.name = "Own";
    ReceiverAnnouncement other;
    other.name = "Neighbour";
    AnnouncerConfig config;
    config.bindAddress = "127.0.0.2";
    config.ports = {m_port};
    config.record = own.Encode();
    config.neighbours = {{"127.0.0.4", other.Encode()}};
    UdpAnnouncer announcer(config);
    ASSERT_EQ(announcer.Start(), 0);

    Send("VRPS", 4);
    std::map<std::string, std::string> names;  // source address: name in the record
    for (int i = 0; i < 2; ++i) {
        const Answer a = Receive();
        ASSERT_EQ(a.bytes.size(), 128u);
        EXPECT_EQ(ntohs(a.from.sin_port), m_port);
        char address[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a.from.sin_addr, address, sizeof address);
        names[address] = reinterpret_cast<const char*>(a.bytes.data() + 16);
    }
    announcer.Stop();
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"127.0.0.2", "Own"},
                                                         {"127.0.0.4", "Neighbour"}}));
    EXPECT_EQ(platform::PollReadable(m_fd, 0), 0);  // one answer each
}

}  // namespace
}  // namespace receiver_sim
