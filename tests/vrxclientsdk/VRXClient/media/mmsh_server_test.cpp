/*
 * Tests MmshServer over real loopback sockets while staying on one thread. Each Player connects,
 * sends an HTTP request and then drives the server itself: every round it polls the server's
 * descriptors, calls OnPoll and reads without blocking. Expected bytes are built with the same
 * AppendMmshChunk framing, so replies are compared byte for byte. The fixture server listens on a
 * free port with a fixed header before each test. The tests cover description and play requests,
 * reading a request up to its blank line, the limits, binding, and a header that arrives late.
 */
#include "vrxclientsdk/VRXClient/media/k7rm/MmshServer.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/LoopbackPeer.h"
#include "vrxclientsdk/VRXClient/media/k7rm/MmshChunk.h"

namespace {

// Header bytes given to the fixture server. The tests expect exactly these bytes back inside a
// header chunk, so each comparison uses this constant.
const std::string kHeader = "ASF-HEADER-BYTES";

// A player's side: one connection to the server on 127.0.0.1.
class Player {
public:
    explicit Player(uint16_t port) {
        // The socket is blocking, but connect on loopback completes once the kernel queues the
        // connection on the listening socket, so the server need not be polled yet.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        // A failed connect is recorded rather than asserted, so each test decides whether to stop
        // with ASSERT_TRUE(Connected()).
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    // Closing the socket shows the server an end of stream; a player left in a vector stays open
    // until it is destroyed.
    ~Player() { ::close(m_fd); }
    bool Connected() const { return m_connected; }
    void Send(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a connection the server already closed into an error
        // return instead of SIGPIPE. The ASSERT returns only from Send, not from the test.
        ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Everything that arrives until `server` has had `rounds` polls.
    std::string Read(MmshServer& server, int rounds, bool* closed) {
        // Each round gives the server one poll of at most 10 ms and then collects what it wrote,
        // so the reply grows over the rounds.
        std::string got;
        *closed = false;
        for (int i = 0; i < rounds; ++i) {
            std::vector<pollfd> fds;
            // The descriptor list is rebuilt every round, because connections accepted or closed
            // during the last OnPoll change it.
            server.AppendPollFds(fds);
            ::poll(fds.data(), fds.size(), 10);
            server.OnPoll(fds, 0);
            char buffer[4096];
            // With MSG_DONTWAIT an empty socket returns -1 (EAGAIN), which falls through to the
            // next round; at most 4096 bytes are taken per round.
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            // Zero means the server closed the connection: reading stops early and the caller
            // learns it through *closed.
            if (n == 0) {
                *closed = true;
                break;
            }
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
            }
        }
        return got;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// Builds the bytes a chunk of this type, sequence, flags and payload should have on the wire.
std::string Chunk(uint16_t type, uint32_t sequence, uint16_t flags, const std::string& payload) {
    std::string out;
    AppendMmshChunk(out, type, sequence, flags, payload);
    return out;
}

class MmshServerTest : public ::testing::Test {
protected:
    // Port 0: the server takes a free port and says which.
    void SetUp() override {
        ASSERT_TRUE(m_server.Listen("127.0.0.1", 0));
        m_port = m_server.Port();
        ASSERT_NE(m_port, 0);
    }

    // Built with its header, so description requests can be answered as soon as they arrive.
    MmshServer m_server{kHeader};
    uint16_t m_port = 0;
};

TEST_F(MmshServerTest, DescribesThenPlays) {
    Player describe(m_port);
    ASSERT_TRUE(describe.Connected());
    // A request without xPlayStrm is a description: status line, headers, one header chunk, then
    // the server closes.
    describe.Send("GET / HTTP/1.1\r\nPragma: no-cache,rate=1.000000\r\n\r\n");
    bool closed = false;
    std::string reply = describe.Read(m_server, 50, &closed);
    EXPECT_TRUE(closed) << "a description ends with the header";
    ASSERT_EQ(reply.compare(0, 15, "HTTP/1.0 200 OK"), 0) << reply;
    const std::string headerChunk = Chunk(kMmshHeaderChunk, 0, kMmshHeaderFlags, kHeader);
    // Everything after the first blank line must be exactly the header chunk with sequence 0 and
    // kMmshHeaderFlags.
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), headerChunk);

    Player play(m_port);
    play.Send("GET / HTTP/1.1\r\nPragma: xPlayStrm=1\r\n\r\n");
    reply = play.Read(m_server, 20, &closed);
    EXPECT_FALSE(closed);
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), headerChunk);
    m_server.Broadcast("packet-1");
    m_server.Broadcast("packet-2");
    reply = play.Read(m_server, 20, &closed);
    // Broadcast data is framed as data chunks numbered 0 and 1 in order: the data sequence starts
    // at 0 on its own, apart from the header chunk's 0.
    EXPECT_EQ(reply,
              Chunk(kMmshDataChunk, 0, 0, "packet-1") + Chunk(kMmshDataChunk, 1, 0, "packet-2"));
}

// Only a GET is answered, and only the request up to its blank line counts:
// what follows it in the same piece neither makes a player nor passes the
// size limit.
TEST_F(MmshServerTest, JudgesTheRequestUpToItsBlankLineOnly) {
    const std::string describe = "GET / HTTP/1.1\r\n\r\n";
    // A request of exactly `size` bytes with its blank line.
    const auto padded = [](size_t size) {
        std::string text = "GET / HTTP/1.1\r\nX-Pad: ";
        // Pads to size minus 4 so the final blank line brings it to exactly size; for example,
        // size 100 gives 96 bytes of line and padding plus 4.
        text.resize(size - 4, 'p');
        return text + "\r\n\r\n";
    };
    const std::string described = "HTTP/1.0 200 OK";
    struct Case {
        const char* name;
        std::string request;
        std::string replyStart;  // empty: no answer at all
    } cases[] = {
        {"not a GET", "POST / HTTP/1.1\r\n\r\n", "HTTP/1.0 405"},
        {"endless request head", std::string(9000, 'x'), ""},
        {"play switch after the blank line", describe + "Pragma: xPlayStrm=1\r\n\r\n", described},
        {"at the limit", padded(kMaxMmshRequestBytes), described},
        {"one byte over", padded(kMaxMmshRequestBytes + 1), ""},
        {"over by a piece", padded(kMaxMmshRequestBytes + 1500), ""},
    };
    // A fresh connection for each case, so one case's leftovers cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player(m_port);
        player.Send(c.request);
        bool closed = false;
        const std::string reply = player.Read(m_server, 100, &closed);
        // Every case ends closed: either answered and then closed, or dropped without a reply.
        EXPECT_TRUE(closed) << "no player: closed once answered";
        EXPECT_EQ(reply.substr(0, c.replyStart.size()), c.replyStart);
        // An empty replyStart requires that not a single byte arrives, so rejected requests get no
        // error page.
        EXPECT_EQ(reply.empty(), c.replyStart.empty()) << reply;
        // "$H" may appear only in described replies: the 405 answer and the dropped cases must not
        // contain it.
        EXPECT_EQ(reply.find("$H") != std::string::npos, c.replyStart == described);
    }
    // After all cases have been closed, none may still be counted as a client.
    EXPECT_EQ(m_server.ClientCount(), 0u);
}

TEST_F(MmshServerTest, BoundsRequestsConnectionsPlayersAndQueues) {
    MmshServer::Limits limits;
    // The silent connection below gets 1000 rounds of up to 10 ms each, well past this 300 ms
    // request deadline.
    limits.requestMs = 300;
    limits.maxConnections = 5;
    limits.maxPlayers = 2;
    limits.maxTotalQueuedBytes = 1 << 20;
    m_server.SetLimits(limits);
    bool closed = false;
    {
        // A connection that never asks is closed after the request deadline.
        Player silent(m_port);
        silent.Read(m_server, 1000, &closed);
        EXPECT_TRUE(closed);
    }
    std::vector<std::unique_ptr<Player>> players;
    // Two players fill maxPlayers; closed staying false shows both were kept after their header.
    for (int i = 0; i < 2; ++i) {
        players.push_back(std::make_unique<Player>(m_port));
        players.back()->Send("GET / HTTP/1.1\r\nPragma: xPlayStrm=1\r\n\r\n");
        players.back()->Read(m_server, 20, &closed);
        EXPECT_FALSE(closed);
    }
    Player third(m_port);
    // A third play request over maxPlayers is answered with 503 and closed rather than queued.
    third.Send("GET / HTTP/1.1\r\nPragma: xPlayStrm=1\r\n\r\n");
    const std::string reply = third.Read(m_server, 50, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(reply.compare(0, 12, "HTTP/1.0 503"), 0) << reply;

    // More connections than allowed: the extra ones are closed at once.
    std::vector<std::unique_ptr<Player>> crowd;
    // Six new connections plus the two open players exceed the limit of 5. Only the last one is
    // read, but its rounds make the server accept all of them.
    for (int i = 0; i < 6; ++i) {
        crowd.push_back(std::make_unique<Player>(m_port));
    }
    crowd.back()->Read(m_server, 20, &closed);
    EXPECT_LE(m_server.ClientCount(), limits.maxConnections);
    // Clearing the vector closes every crowd socket before the queue check.
    crowd.clear();

    // Players that never read: the queues together stay within the limit.
    const std::string packet(64 * 1024, 'p');
    // 40 packets of 65536 bytes make 2621440 bytes for players that never read. The check after
    // each one requires QueuedBytes to stay at or under 1048576.
    for (int i = 0; i < 40; ++i) {
        m_server.Broadcast(packet);
        EXPECT_LE(m_server.QueuedBytes(), limits.maxTotalQueuedBytes);
    }
}

TEST_F(MmshServerTest, ListensOnAFreePortRefusesATakenOneAndServesOnceItHasTheHeader) {
    MmshServer second{kHeader};
    // The fixture server already holds m_port, so binding it a second time fails.
    EXPECT_FALSE(second.Listen("127.0.0.1", m_port));
    // An address that cannot be parsed fails whatever the port.
    EXPECT_FALSE(second.Listen("not an address", testsupport::LoopbackPeer::ClosedPort()));

    // The helper listens before its encoder has the header: a player that
    // connects meanwhile waits, and is served once the header is there.
    MmshServer early;
    ASSERT_TRUE(early.Listen("127.0.0.1", 0));
    EXPECT_NE(early.Port(), m_port);
    Player player(early.Port());
    ASSERT_TRUE(player.Connected());
    player.Send("GET / HTTP/1.1\r\n\r\n");
    bool closed = false;
    // Before any header the request gets no reply, and the waiting connection is not reported by
    // ClientCount.
    EXPECT_EQ(player.Read(early, 5, &closed), "");
    EXPECT_EQ(early.ClientCount(), 0u);
    // After SetHeader the request already received is answered on later polls with the header
    // chunk and a close.
    early.SetHeader(kHeader);
    const std::string reply = player.Read(early, 50, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4),
              Chunk(kMmshHeaderChunk, 0, kMmshHeaderFlags, kHeader));
}

}  // namespace
