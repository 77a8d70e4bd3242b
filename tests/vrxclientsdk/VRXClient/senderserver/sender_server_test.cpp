// Sender-server mode on its fixed ports: the receiver simulator connects to
// 16121, 16120 and 16122 from 127.0.0.1 or 127.0.0.2 and logs in; the
// discovery reply shows the server's state. The server listens on a loopback
// address of this process's own, so that another program on the fixed ports
// of other addresses does not disturb it.
#include "vrxclientsdk/VRXClient/senderserver/SenderServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/input/fake_input_injector.h"
#include "tests/receiver/command/CommandWire.h"
#include "tests/receiver/sender/SenderAnnouncement.h"
#include "tests/receiver/sender/SenderQuery.h"
#include "tests/receiver/sender/SenderServerPeer.h"
#include "tests/support/OwnLoopbackAddress.h"
#include "tests/support/TempDir.h"
#include "tests/vrxclientsdk/VRXClient/facade_test_env.h"
#include "vrxclientsdk/VRPClient/ErrorCodes.h"

namespace {

using facadetest::Ip;
using facadetest::WaitUntil;
using receiver_sim::SenderServerPeer;

// Where the servers of this process listen.
const std::string& ServerAddress() {
    static const std::string address = testsupport::OwnLoopbackAddress(128, 0x1f);
    return address;
}

// A TCP socket bound to `port` of ServerAddress(), or -1 (closed) when the
// port is taken. Earlier tests leave connections of these ports in
// TIME_WAIT: they don't count.
int BindServerPort(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = Ip(ServerAddress().c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The sender's ports on ServerAddress() that another program holds.
std::string PortsHeldElsewhere() {
    std::string held;
    for (uint16_t port :
         {SenderServer::kImagePort, SenderServer::kCommandPort, SenderServer::kThirdPort}) {
        const int fd = BindServerPort(port);
        if (fd < 0) {
            held += " " + std::to_string(port);
        } else {
            ::close(fd);
        }
    }
    return held;
}

// The server with its hooks counted. Like every class derived from the
// sender server, it stops the servers and shuts the facade down first.
class TestServer : public SenderServer {
public:
    TestServer()
        : SenderServer(std::make_shared<InputReplay>(
              injector = std::make_shared<platform::FakeInputInjector>())) {
        SetListenAddress(Ip(ServerAddress().c_str()));
    }
    ~TestServer() override {
        StopSenderServer();
        Shutdown();
    }

    void OnConnect(platform::SocketHandle s, uint16_t port) override {
        SenderServer::OnConnect(s, port);
        ++connects;
    }
    void OnStandby(const char* code) override {
        SenderServer::OnStandby(code);
        ++standbys;
    }
    void OnLogin(const in_addr* receiver) override {
        SenderServer::OnLogin(receiver);
        loggedIn = receiver->s_addr;
    }
    using SenderServer::OnLogin;
    void OnStartPlayImage(const ByteString&) override { ++startEvents; }
    void OnStopPlayImage(const ByteString&) override { ++stopEvents; }
    void OnChangeValue(const std::string&, const std::string&) override { ++valueEvents; }
    void OnConnectClose() override { ++closes; }
    int InitCmdSocket(platform::SocketHandle s) override {
        ++commandAttempts;
        const int rc = SenderServer::InitCmdSocket(s);
        commandsAdopted += rc == 0 ? 1 : 0;
        return rc;
    }
    int InitIBSocket(platform::SocketHandle s) override {
        if (imageBusyOffers > 0) {
            // As the facade answers while it handles a login.
            --imageBusyOffers;
            platform::CloseSocketHandle(s);
            return qkerr::kBusy;
        }
        const int rc = SenderServer::InitIBSocket(s);
        imagesAdopted += rc == 0 ? 1 : 0;
        return rc;
    }

    // What reached the desktop.
    static inline std::shared_ptr<platform::FakeInputInjector> injector;
    std::atomic<int> commandAttempts{0};
    std::atomic<int> commandsAdopted{0};
    std::atomic<int> imagesAdopted{0};
    // The facade is busy for the next offers of image connections.
    std::atomic<int> imageBusyOffers{0};
    std::atomic<int> connects{0};
    std::atomic<int> standbys{0};
    std::atomic<int> startEvents{0};
    std::atomic<int> stopEvents{0};
    std::atomic<int> valueEvents{0};
    std::atomic<int> closes{0};
    std::atomic<uint32_t> loggedIn{0};
};

SenderServerPeer::Config From(const char* address, uint8_t fbf = 0) {
    SenderServerPeer::Config config;
    config.localAddress = address;
    config.senderAddress = ServerAddress();
    config.command.capabilities.fbf = fbf;
    config.command.record.ipv4 = address;
    return config;
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// True once the sender closed `fd`, whatever it sent before (within 10 s).
bool ClosedAfterReading(int fd) {
    char buffer[256];
    for (int i = 0; i < 1000; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) < 0) {
            return false;
        }
        if (p.revents != 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return true;
            }
        }
    }
    return false;
}

// Connects from `from` to `port` of the server and closes at once; false
// when the connection failed.
bool ConnectAndClose(const char* from, uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = Ip(from);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = Ip(ServerAddress().c_str());
    const bool connected = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                           ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    ::close(fd);
    return connected;
}

// The lines of `text` that match `pattern`, each counted as the number its
// first group holds, or as one when it has no group.
size_t Tally(const std::string& text, const std::string& pattern) {
    const std::regex line(pattern);
    size_t total = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it) {
        total += it->size() > 1 ? std::stoul((*it)[1].str()) : 1;
    }
    return total;
}

class SenderServerTest : public testing::Test {
protected:
    void SetUp() override {
        // Ports held before the start would be skipped, and the tests fail
        // later for no clear reason.
        const std::string held = PortsHeldElsewhere();
        ASSERT_TRUE(held.empty()) << "another program holds the sender ports" << held << " on "
                                  << ServerAddress();
        // Without a code nothing listens: the receivers here log in with "x".
        server.SetLoginCode(SenderServer::kGivenLoginCode, "x");
        ASSERT_EQ(server.StartSenderServer(nullptr), 0) << server.GetErrorMessage();
    }

    // Connects `peer` to `port` and waits until the server has routed it
    // and nothing waits for adoption any more.
    int Connect(SenderServerPeer& peer, uint16_t port) {
        const int before = server.connects.load();
        const int rc =
            port == SenderServer::kCommandPort ? peer.ConnectCommand(port) : peer.ConnectRaw(port);
        EXPECT_GE(rc, 0);
        EXPECT_TRUE(WaitUntil([&] { return server.connects.load() > before; }));
        EXPECT_TRUE(Settled());
        return rc;
    }

    // True once no accepted connection waits for adoption.
    bool Settled() {
        return WaitUntil([&] { return server.WaitingForTest() == 0; }, 10000);
    }

    // A receiver on `address` with its command connection adopted.
    std::unique_ptr<SenderServerPeer> Adopted(uint8_t fbf = 0, const char* address = "127.0.0.1") {
        auto peer = std::make_unique<SenderServerPeer>(From(address, fbf));
        const int before = server.commandsAdopted.load();
        Connect(*peer, SenderServer::kCommandPort);
        EXPECT_TRUE(WaitUntil([&] { return server.commandsAdopted.load() > before; }));
        EXPECT_TRUE(WaitUntil([&] { return server.CommandConnectedForTest(); }));
        EXPECT_EQ(server.GetStatus(), kVrxIdle);
        return peer;
    }

    int LogIn(SenderServerPeer& peer, const std::string& code) {
        peer.Command().ClearFrames();
        EXPECT_TRUE(peer.SendLogin(code));
        return peer.WaitLoginResult();
    }

    TestServer server;
};

TEST_F(SenderServerTest, ImageConnectionIsAdoptedFromTheCommandPeerOnly) {
    auto peer = Adopted();
    SenderServerPeer stranger(From("127.0.0.2"));
    const int foreign = Connect(stranger, SenderServer::kImagePort);
    EXPECT_TRUE(SenderServerPeer::ClosedBySender(foreign));

    const int image = Connect(*peer, SenderServer::kImagePort);
    EXPECT_FALSE(SenderServerPeer::ClosedBySender(image, 0));
    // Without capability bit 0x20 the set is complete.
    EXPECT_FALSE(server.CommandConnectedForTest());
    EXPECT_FALSE(server.ImageConnectedForTest());

    // A third connection from a stranger, and any other port's, are closed.
    const int third = Connect(stranger, SenderServer::kThirdPort);
    EXPECT_TRUE(SenderServerPeer::ClosedBySender(third));
    EXPECT_EQ(server.TakeAuxSocket(), platform::kInvalidSocket);
    EXPECT_TRUE(peer->Command().Errors().empty());
}

TEST_F(SenderServerTest, CapabilityBit20WaitsForTheThirdConnection) {
    const struct {
        uint8_t fbf;
        bool imageFlag;  // after the image connection
    } rows[] = {{0x00, false}, {0x20, true}, {0xFF, true}, {0xDF, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fbf));
        auto peer = Adopted(row.fbf);
        // The capabilities are known from the login on.
        ASSERT_EQ(LogIn(*peer, "x"), 1);
        Connect(*peer, SenderServer::kImagePort);
        EXPECT_EQ(server.ImageConnectedForTest(), row.imageFlag);
        EXPECT_EQ(server.CommandConnectedForTest(), row.imageFlag);
        const int third = Connect(*peer, SenderServer::kThirdPort);
        EXPECT_FALSE(server.CommandConnectedForTest());
        EXPECT_FALSE(server.ImageConnectedForTest());
        const platform::SocketHandle aux = server.TakeAuxSocket();
        EXPECT_NE(aux, platform::kInvalidSocket);
        EXPECT_EQ(server.TakeAuxSocket(), platform::kInvalidSocket);
        platform::CloseSocketHandle(aux);
        EXPECT_TRUE(SenderServerPeer::ClosedBySender(third));
        server.Logout();
    }
}

TEST_F(SenderServerTest, LoginCodeDecidesTheLogin) {
    auto peer = Adopted();
    const struct {
        int type;
        const char* code;
        const char* password;
        int result;
    } rows[] = {
        {SenderServer::kNoLoginCode, "", "anything", 0},
        {SenderServer::kGivenLoginCode, "123456", "123456", 1},
        {SenderServer::kGivenLoginCode, "123456", "123457", 0},
        {SenderServer::kGivenLoginCode, "123456", "023456", 0},
        {SenderServer::kGivenLoginCode, "123456", "12345", 0},
        {SenderServer::kGivenLoginCode, "123456", "", 0},
        {SenderServer::kRandomLoginCode, "", "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + row.password);
        server.SetLoginCode(row.type, row.code);
        server.loggedIn = 0;
        EXPECT_EQ(LogIn(*peer, row.password), row.result);
        EXPECT_EQ(server.loggedIn.load(), row.result == 1 ? Ip("127.0.0.1") : 0u);
    }
    // The random code itself is accepted.
    EXPECT_EQ(LogIn(*peer, server.GetLoginCode()), 1);
    EXPECT_EQ(server.GetPeerAddress(), Ip("127.0.0.1"));
    EXPECT_TRUE(peer->Command().Errors().empty());
}

TEST_F(SenderServerTest, WhileLoggedInOnlyThatReceiverMayConnect) {
    auto peer = Adopted();
    ASSERT_EQ(LogIn(*peer, "x"), 1);
    SenderServerPeer stranger(From("127.0.0.2"));
    const int before = server.connects.load();
    ASSERT_EQ(stranger.ConnectCommand(SenderServer::kCommandPort), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.connects.load() > before; }));
    EXPECT_TRUE(stranger.Command().WaitForNoOpenConnection());
    EXPECT_EQ(server.GetStatus(), kVrxIdle);
    EXPECT_EQ(server.GetPeerAddress(), Ip("127.0.0.1"));

    // Once it logged out, another receiver may come.
    server.Logout();
    auto next = std::make_unique<SenderServerPeer>(From("127.0.0.2"));
    Connect(*next, SenderServer::kCommandPort);
    EXPECT_TRUE(server.CommandConnectedForTest());
    EXPECT_EQ(server.GetPeerAddress(), Ip("127.0.0.2"));
}

// While this sender is logged in to a receiver of its own choice, a host that
// connects to the command port and speaks the protocol is refused: the
// session, and a projection in it, stays.
TEST_F(SenderServerTest, AHostThatConnectsLeavesThisSendersOwnLoginAlone) {
    facadetest::SimReceiver receiver("127.0.0.3");
    ASSERT_EQ(facadetest::Discover(server, {{"127.0.0.3", receiver.sim->Port()}}), 0);
    ASSERT_EQ(server.Login(Ip("127.0.0.3"), "alice", "6049"), 0) << server.GetErrorMessage();
    SenderServerPeer stranger(From("127.0.0.2"));
    Connect(stranger, SenderServer::kCommandPort);
    EXPECT_TRUE(stranger.Command().WaitForNoOpenConnection());
    EXPECT_EQ(server.GetStatus(), kVrxIdle);
    EXPECT_EQ(server.GetPeerAddress(), Ip("127.0.0.3"));
    EXPECT_EQ(receiver.sim->OpenConnections(), 1u);
    EXPECT_EQ(server.commandsAdopted.load(), 0);
    EXPECT_TRUE(receiver.sim->Errors().empty());
}

TEST_F(SenderServerTest, ConnectionsAreAdoptedInWhateverOrderTheyArrive) {
    using Order = std::vector<uint16_t>;
    const uint16_t cmd = SenderServer::kCommandPort;
    const uint16_t img = SenderServer::kImagePort;
    const uint16_t third = SenderServer::kThirdPort;
    const Order orders[] = {{cmd, img, third}, {img, cmd, third}, {img, third, cmd},
                            {third, img, cmd}, {cmd, third, img}, {third, cmd, img}};
    for (const Order& order : orders) {
        SCOPED_TRACE(std::to_string(order[0]) + " " + std::to_string(order[1]) + " " +
                     std::to_string(order[2]));
        const int images = server.imagesAdopted.load();
        {
            // No waiting between the connections, as a receiver opens them.
            SenderServerPeer peer(From("127.0.0.1", 0x20));
            std::vector<int> raw;
            for (uint16_t port : order) {
                if (port == cmd) {
                    ASSERT_EQ(peer.ConnectCommand(cmd), 0);
                } else {
                    raw.push_back(peer.ConnectRaw(port));
                    ASSERT_GE(raw.back(), 0);
                }
            }
            ASSERT_TRUE(WaitUntil([&] { return server.connects.load() >= 3; }));
            ASSERT_TRUE(Settled());
            EXPECT_EQ(server.imagesAdopted.load(), images + 1);
            const platform::SocketHandle aux = server.TakeAuxSocket();
            EXPECT_NE(aux, platform::kInvalidSocket);
            platform::CloseSocketHandle(aux);
            EXPECT_FALSE(server.CommandConnectedForTest());
            EXPECT_FALSE(server.ImageConnectedForTest());
            EXPECT_EQ(LogIn(peer, "x"), 1);
            EXPECT_TRUE(peer.Command().Errors().empty());
        }
        server.Logout();
        // The next set comes once this session is over.
        ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
        server.connects = 0;
    }
}

// A receiver that connects again while the facade still ends the previous
// session (its operation lock held) is adopted once the facade is free,
// image connection included, instead of being closed as busy. Its
// connections, offered again every 20 ms meanwhile, leave no line each time.
TEST_F(SenderServerTest, ConnectionsArrivingWhileTheFacadeIsBusyAreAdoptedOnceItIsFree) {
    testsupport::TempDir dir;
    ASSERT_EQ(server.SetLog(dir.File("sender.log").c_str(), 700, false), 0);
    auto busy = server.HoldOperationLockForTest();
    SenderServerPeer peer(From("127.0.0.1"));
    ASSERT_EQ(peer.ConnectCommand(SenderServer::kCommandPort), 0);
    ASSERT_GE(peer.ConnectRaw(SenderServer::kImagePort), 0);
    // Both wait for the facade, the command connection identified.
    ASSERT_TRUE(WaitUntil([&] { return server.AdoptingForTest() == 2; }));
    // The facade stays busy for a while, as the end of a session may.
    std::this_thread::sleep_for(std::chrono::milliseconds(SenderServer::kHoldMs / 4));
    busy.unlock();
    ASSERT_TRUE(WaitUntil([&] { return server.commandsAdopted.load() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return server.imagesAdopted.load() == 1; }));
    EXPECT_EQ(LogIn(peer, "x"), 1);
    const std::string text = ReadText(dir.File("sender.log"));
    EXPECT_EQ(text.find("System is busy"), std::string::npos);
    EXPECT_EQ(server.commandAttempts.load(), 1);
}

TEST_F(SenderServerTest, AnEndedSessionsAddressAdoptsNothing) {
    {
        auto peer = Adopted();
        Connect(*peer, SenderServer::kImagePort);
        server.Logout();
    }
    ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
    const int images = server.imagesAdopted.load();
    SenderServerPeer late(From("127.0.0.1"));
    const int image = Connect(late, SenderServer::kImagePort);
    const int third = Connect(late, SenderServer::kThirdPort);
    EXPECT_TRUE(SenderServerPeer::ClosedBySender(image));
    EXPECT_TRUE(SenderServerPeer::ClosedBySender(third));
    EXPECT_EQ(server.imagesAdopted.load(), images);
    EXPECT_EQ(server.TakeAuxSocket(), platform::kInvalidSocket);
}

TEST_F(SenderServerTest, ASecondCommandConnectionOfTheReceiverChangesNothing) {
    auto peer = Adopted();
    ASSERT_EQ(LogIn(*peer, "x"), 1);
    {
        // The logged-in receiver's address opens and closes another one.
        SenderServerPeer again(From("127.0.0.1"));
        Connect(again, SenderServer::kCommandPort);
        EXPECT_TRUE(again.Command().WaitForNoOpenConnection());
    }
    peer->Command().ClearFrames();
    SenderServerPeer stranger(From("127.0.0.2"));
    Connect(stranger, SenderServer::kCommandPort);
    EXPECT_TRUE(stranger.Command().WaitForNoOpenConnection());
    EXPECT_EQ(server.GetPeerAddress(), Ip("127.0.0.1"));
    EXPECT_EQ(server.GetStatus(), kVrxIdle);
    EXPECT_EQ(peer->Command().OpenConnections(), 1u);
    for (const auto& received : peer->Command().Frames()) {  // nothing asked of it again
        EXPECT_NE(received.frame.kind, receiver_sim::SenderFrame::Kind::kRequest)
            << static_cast<int>(received.frame.code);
    }
}

TEST_F(SenderServerTest, ASilentPeerDoesNotHoldUpTheReceiver) {
    SenderServerPeer silent(From("127.0.0.3"));
    const int mute = silent.ConnectRaw(SenderServer::kCommandPort);
    ASSERT_GE(mute, 0);
    SenderServerPeer peer(From("127.0.0.1"));
    ASSERT_EQ(peer.ConnectCommand(SenderServer::kCommandPort), 0);
    ASSERT_EQ(peer.ConnectRaw(SenderServer::kImagePort) >= 0, true);
    ASSERT_TRUE(peer.SendLogin("x"));
    // The silent one is cut off at its deadline, well before the receiver's
    // login would give up.
    EXPECT_EQ(peer.WaitLoginResult(SenderServer::kIdentifyMs + 4000), 1);
    EXPECT_EQ(server.GetPeerAddress(), Ip("127.0.0.1"));
    EXPECT_TRUE(ClosedAfterReading(mute));
}

// Peers that connect to the command port and never speak are identified
// each on its own: the receiver that comes after them logs in at once, and
// its image connection, which came early, is kept for it.
TEST_F(SenderServerTest, SilentPeersDelayNoReceiverNorCostItsImageConnection) {
    std::vector<std::unique_ptr<SenderServerPeer>> silent;
    std::vector<int> mutes;
    for (int i = 3; i < 8; ++i) {
        silent.push_back(
            std::make_unique<SenderServerPeer>(From(("127.0.0." + std::to_string(i)).c_str())));
        mutes.push_back(silent.back()->ConnectRaw(SenderServer::kCommandPort));
        ASSERT_GE(mutes.back(), 0);
    }
    SenderServerPeer peer(From("127.0.0.1"));
    ASSERT_GE(peer.ConnectRaw(SenderServer::kImagePort), 0);
    ASSERT_EQ(peer.ConnectCommand(SenderServer::kCommandPort), 0);
    ASSERT_TRUE(peer.SendLogin("x"));
    // Well before the first silent peer's deadline.
    EXPECT_EQ(peer.WaitLoginResult(SenderServer::kIdentifyMs / 2), 1);
    EXPECT_TRUE(WaitUntil([&] { return server.imagesAdopted.load() == 1; }));
    EXPECT_EQ(server.GetPeerAddress(), Ip("127.0.0.1"));
    for (int mute : mutes) {
        EXPECT_TRUE(ClosedAfterReading(mute));
    }
    EXPECT_EQ(server.commandsAdopted.load(), 1);
}

// A host that holds as many silent connections as the server lets wait, to
// the command port or to the image port, costs only itself: a receiver from
// another address logs in while they still wait.
TEST_F(SenderServerTest, SilentConnectionsOfOneHostLockOutNoOtherReceiver) {
    const struct {
        const char* what;
        uint16_t port;
        int waitMs;  // how long they are kept at most
    } rows[] = {
        {"command port", SenderServer::kCommandPort, SenderServer::kIdentifyMs},
        {"image port", SenderServer::kImagePort, SenderServer::kHoldMs},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        server.connects = 0;
        {
            SenderServerPeer host(From("127.0.0.3"));
            for (size_t i = 0; i < SenderServer::kMaxWaiting; ++i) {
                ASSERT_GE(host.ConnectRaw(row.port), 0);
            }
            ASSERT_TRUE(WaitUntil([&] {
                return server.connects.load() >= static_cast<int>(SenderServer::kMaxWaiting);
            }));
            EXPECT_LE(server.WaitingForTest(), SenderServer::kMaxWaitingPerAddress);
            SenderServerPeer peer(From("127.0.0.1"));
            ASSERT_EQ(peer.ConnectCommand(SenderServer::kCommandPort), 0);
            ASSERT_GE(peer.ConnectRaw(SenderServer::kImagePort), 0);
            ASSERT_TRUE(peer.SendLogin("x"));
            EXPECT_EQ(peer.WaitLoginResult(row.waitMs / 2), 1);
            EXPECT_EQ(server.GetPeerAddress(), Ip("127.0.0.1"));
        }
        server.Logout();
        ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
        ASSERT_TRUE(Settled());
    }
}

// An image connection that comes before its command connection is kept past
// its own hold for as long as that command connection is on its way: still
// being identified (the receiver answers only after 2.5 s), or identified
// and waiting for the facade, busy ending a session until 2.6 s; and once
// it is adopted, while the facade is busy with its first events.
TEST_F(SenderServerTest, AnEarlyImageConnectionWaitsForItsCommandConnectionPastItsHold) {
    const struct {
        const char* what;
        int commandAfterMs;   // the command connection opens then
        int speaksAfterMs;    // and answers that much later
        int facadeBusyForMs;  // the facade is busy until then
        int imageBusyOffers;  // then busy for the image connection's first offers
    } rows[] = {
        {"identified late", 0, SenderServer::kHoldMs + 500, 0, 0},
        {"waiting for the facade", SenderServer::kHoldMs / 2 + 200, 0, SenderServer::kHoldMs + 600,
         0},
        {"identified late, then a busy facade", 0, SenderServer::kHoldMs + 500, 0, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        server.imagesAdopted = 0;
        server.commandsAdopted = 0;
        server.imageBusyOffers = row.imageBusyOffers;
        {
            const auto start = std::chrono::steady_clock::now();
            auto at = [&](int ms) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
            };
            boost::unique_lock<boost::recursive_timed_mutex> busy;
            if (row.facadeBusyForMs > 0) {
                busy = server.HoldOperationLockForTest();
            }
            SenderServerPeer peer(From("127.0.0.1"));
            const int image = peer.ConnectRaw(SenderServer::kImagePort);
            ASSERT_GE(image, 0);
            at(row.commandAfterMs);
            const int command = peer.ConnectRaw(SenderServer::kCommandPort);
            ASSERT_GE(command, 0);
            at(row.commandAfterMs + row.speaksAfterMs);
            ASSERT_TRUE(peer.ServeAsCommand(command));
            if (busy) {
                at(row.facadeBusyForMs);
                busy.unlock();
            }
            EXPECT_TRUE(WaitUntil([&] { return server.commandsAdopted.load() == 1; }));
            EXPECT_TRUE(WaitUntil([&] { return server.imagesAdopted.load() == 1; }))
                << "the image connection was not kept for its command connection";
            EXPECT_FALSE(SenderServerPeer::ClosedBySender(image, 0));
            EXPECT_EQ(LogIn(peer, "x"), 1);
        }
        server.Logout();
        ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
        ASSERT_TRUE(Settled());
    }
}

TEST_F(SenderServerTest, ALoginSentWithTheConnectionIsThatReceiversLogin) {
    // The login comes before the sender has identified the receiver: it
    // still counts for the receiver's address, and the session it opens
    // keeps others out.
    SenderServerPeer peer(From("127.0.0.1"));
    ASSERT_EQ(peer.ConnectCommand(SenderServer::kCommandPort), 0);
    ASSERT_TRUE(peer.SendLogin("x"));
    ASSERT_EQ(peer.WaitLoginResult(), 1);
    EXPECT_EQ(server.loggedIn.load(), Ip("127.0.0.1"));
    EXPECT_EQ(server.GetPeerAddress(), Ip("127.0.0.1"));
    ASSERT_TRUE(Settled());
    SenderServerPeer stranger(From("127.0.0.2"));
    Connect(stranger, SenderServer::kCommandPort);
    EXPECT_TRUE(stranger.Command().WaitForNoOpenConnection());
    EXPECT_EQ(server.GetPeerAddress(), Ip("127.0.0.1"));
    EXPECT_EQ(peer.Command().OpenConnections(), 1u);
}

TEST_F(SenderServerTest, WrongCodesCloseTheConnectionThenRefuseTheAddress) {
    testsupport::TempDir dir;
    ASSERT_EQ(server.SetLog(dir.File("sender.log").c_str(), 700, false), 0);
    server.SetLoginCode(SenderServer::kGivenLoginCode, "482913");
    const int perConnection = LoginAttemptLimiter::kConnectionLimit;
    const int connections = LoginAttemptLimiter::kAddressLimit / perConnection;
    for (int c = 0; c < connections; ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
        auto peer = Adopted(0, "127.0.0.2");
        for (int i = 0; i < perConnection; ++i) {
            EXPECT_EQ(LogIn(*peer, "00000" + std::to_string(i)), 0);
        }
        EXPECT_TRUE(peer->Command().WaitForNoOpenConnection());
    }
    // The address is refused now, with the right code too; another is not.
    ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
    const int adopted = server.commandsAdopted.load();
    SenderServerPeer refused(From("127.0.0.2"));
    Connect(refused, SenderServer::kCommandPort);
    EXPECT_TRUE(refused.Command().WaitForNoOpenConnection());
    EXPECT_EQ(server.commandsAdopted.load(), adopted);
    auto other = Adopted(0, "127.0.0.1");
    EXPECT_EQ(LogIn(*other, "482913"), 1);

    const std::string text = ReadText(dir.File("sender.log"));
    EXPECT_EQ(text.find("482913"), std::string::npos);
    EXPECT_EQ(text.find("000003"), std::string::npos);
    EXPECT_NE(text.find("wrong code **** from 127.0.0.2"), std::string::npos);
    EXPECT_NE(text.find("127.0.0.2 refused for 60 s"), std::string::npos);
}

// One host with several addresses, each under its own limit: once the
// server's bound is reached, no address has a code compared, the right one
// included, and the log says so once.
TEST_F(SenderServerTest, WrongCodesFromManyAddressesRefuseEveryAddress) {
    testsupport::TempDir dir;
    ASSERT_EQ(server.SetLog(dir.File("sender.log").c_str(), 700, false), 0);
    server.SetLoginCode(SenderServer::kGivenLoginCode, "482913");
    const int perConnection = LoginAttemptLimiter::kConnectionLimit;
    const char* addresses[] = {"127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"};
    const int perAddress = LoginAttemptLimiter::kServerLimit / 4;
    ASSERT_LT(perAddress, LoginAttemptLimiter::kAddressLimit);
    int sent = 0;
    for (int round = 0; round < perAddress / perConnection; ++round) {
        for (const char* address : addresses) {
            SCOPED_TRACE(std::string(address) + " " + std::to_string(round));
            ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
            auto peer = Adopted(0, address);
            for (int i = 0; i < perConnection; ++i) {
                EXPECT_EQ(LogIn(*peer, std::to_string(300000 + sent++)), 0);
            }
            EXPECT_TRUE(peer->Command().WaitForNoOpenConnection());
        }
    }
    ASSERT_EQ(sent, LoginAttemptLimiter::kServerLimit);
    // Another address, with the right code: refused as it connects.
    ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
    const int adopted = server.commandsAdopted.load();
    SenderServerPeer late(From("127.0.0.1"));
    Connect(late, SenderServer::kCommandPort);
    EXPECT_TRUE(late.Command().WaitForNoOpenConnection());
    EXPECT_EQ(server.commandsAdopted.load(), adopted);
    EXPECT_EQ(server.loggedIn.load(), 0u);

    const std::string text = ReadText(dir.File("sender.log"));
    const std::string bound = "60 wrong codes within 10 min from all addresses";
    const size_t at = text.find(bound);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(bound, at + 1), std::string::npos) << "logged once";
}

// A host that opens and closes connections as fast as it can, or sends
// event after event of a code nobody handles, gets a line a second with
// their count in the log, not a line each: every refusal and every such
// event is counted once.
TEST_F(SenderServerTest, FloodsOfConnectionsAndUnknownEventsAreLoggedAsCounts) {
    testsupport::TempDir dir;
    const std::string log = dir.File("sender.log");
    ASSERT_EQ(server.SetLog(log.c_str(), 700, false), 0);
    constexpr int kPerPort = 1500;
    for (int i = 0; i < kPerPort; ++i) {
        ASSERT_TRUE(ConnectAndClose("127.0.0.3", SenderServer::kCommandPort));
        ASSERT_TRUE(ConnectAndClose("127.0.0.3", SenderServer::kImagePort));
    }
    ASSERT_TRUE(WaitUntil([&] { return server.connects.load() >= 2 * kPerPort; }, 20000));
    ASSERT_TRUE(Settled());

    constexpr size_t kEvents = 20000;
    auto peer = Adopted();
    ASSERT_TRUE(peer->Command().FloodEvents(0x6E, {}, kEvents));
    // In order: the login's answer comes after every event was read.
    EXPECT_EQ(LogIn(*peer, "x"), 1);
    server.Logout();
    ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
    server.StopSenderServer();

    const std::string text = ReadText(log);
    EXPECT_LT(text.size(), 16u * 1024) << text.substr(0, 4000);
    EXPECT_EQ(Tally(text, R"(connection from 127\.0\.0\.3 to port \d+ not adopted)") +
                  Tally(text, R"(OnConnect: (\d+) more connections from 127\.0\.0\.3 not adopted)"),
              2u * kPerPort);
    EXPECT_EQ(Tally(text, R"(got exceptional event 0x6E)") +
                  Tally(text, R"(got (\d+) more exceptional events)"),
              kEvents);
}

TEST_F(SenderServerTest, SetLoginCodeRestartsOnlyOnAChange) {
    const int start = server.standbys.load();
    const struct {
        int type;
        const char* code;
        int restarts;  // so far
    } steps[] = {
        {SenderServer::kRandomLoginCode, "", 1},    {SenderServer::kRandomLoginCode, "9", 1},
        {SenderServer::kGivenLoginCode, "4321", 2}, {SenderServer::kGivenLoginCode, "4321", 2},
        {SenderServer::kGivenLoginCode, "4322", 3}, {SenderServer::kNoLoginCode, nullptr, 4},
        {SenderServer::kNoLoginCode, nullptr, 4},
    };
    std::string random;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.type) + (step.code ? step.code : ""));
        server.SetLoginCode(step.type, step.code);
        EXPECT_EQ(server.standbys.load() - start, step.restarts);
        if (step.type == SenderServer::kRandomLoginCode) {
            if (random.empty()) {
                random = server.GetLoginCode();
            }
            EXPECT_EQ(server.GetLoginCode(), random);  // kept
        }
    }
    EXPECT_EQ(random.size(), 6u);
    EXPECT_EQ(server.GetLoginCode(), "");
}

TEST(SenderServerCodeTest, RandomCodesAreSixDigitsOverTheWholeRange) {
    std::set<char> firstDigits;
    bool aboveOldRange = false;
    for (int i = 0; i < 2000; ++i) {
        const std::string code = SenderServer::MakeRandomLoginCode();
        ASSERT_EQ(code.size(), 6u);
        ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
        firstDigits.insert(code[0]);
        aboveOldRange = aboveOldRange || std::stoi(code) > 32767;
    }
    // 2000 uniform draws miss one of ten first digits with a chance of 1e-91.
    EXPECT_EQ(firstDigits.size(), 10u);
    EXPECT_TRUE(aboveOldRange);
}

// Listening sockets that another program holds on some of the ports.
struct HeldPorts {
    explicit HeldPorts(std::vector<uint16_t> ports) {
        for (uint16_t port : ports) {
            const int fd = BindServerPort(port);
            EXPECT_GE(fd, 0) << port;
            EXPECT_EQ(::listen(fd, 1), 0);
            fds.push_back(fd);
        }
    }
    ~HeldPorts() {
        for (int fd : fds) {
            ::close(fd);
        }
    }
    std::vector<int> fds;
};

TEST(SenderServerPortsTest, HeldPortsAreSkippedAndNoneListeningIsAnError) {
    {
        HeldPorts held({SenderServer::kCommandPort});
        TestServer server;
        server.SetLoginCode(SenderServer::kGivenLoginCode, "x");
        server.standbys = 0;
        EXPECT_EQ(server.StartSenderServer(nullptr), 0);
        EXPECT_EQ(server.standbys.load(), 1);
    }
    HeldPorts held(
        {SenderServer::kImagePort, SenderServer::kCommandPort, SenderServer::kThirdPort});
    TestServer server;
    server.SetLoginCode(SenderServer::kGivenLoginCode, "x");
    server.standbys = 0;
    EXPECT_EQ(server.StartSenderServer(nullptr), qkerr::kNoServerSocket);
    EXPECT_EQ(server.GetErrorCode(), qkerr::kNoServerSocket);
    EXPECT_EQ(server.standbys.load(), 0);
}

TEST_F(SenderServerTest, DiscoveryReplyShowsTheServersState) {
    receiver_sim::SenderQuery query;
    auto ask = [&] {
        receiver_sim::SenderAnnouncement reply;
        std::string error;
        EXPECT_TRUE(query.SendQuery(ServerAddress(), 11048));
        auto answer = query.Receive();
        EXPECT_TRUE(answer);
        if (answer) {
            EXPECT_TRUE(receiver_sim::SenderAnnouncement::Decode(answer->bytes, &reply, &error))
                << error;
        }
        return reply;
    };
    receiver_sim::SenderAnnouncement reply = ask();
    EXPECT_EQ(reply.noLoginCode, 0);
    EXPECT_EQ(reply.clientState, 200);
    EXPECT_EQ(reply.commandPort, 16121);

    server.SetLoginCode(SenderServer::kGivenLoginCode, "2468");
    auto peer = Adopted();
    reply = ask();
    EXPECT_EQ(reply.noLoginCode, 0);
    EXPECT_EQ(reply.clientState, 0);

    // Started with the application's record: only its name is set.
    ReplySenderDiscovery::AnnounceType record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    std::strcpy(record.senderName, "alice");
    ASSERT_EQ(server.StartSenderServer(&record), 0);
    reply = ask();
    EXPECT_EQ(reply.name, "alice");
    EXPECT_EQ(reply.commandPort, 0);
}

TEST_F(SenderServerTest, CodesAndPasswordsStayOutOfTheLog) {
    testsupport::TempDir dir;
    ASSERT_EQ(server.SetLog(dir.File("sender.log").c_str(), 700, false), 0);
    server.SetLoginCode(SenderServer::kGivenLoginCode, "975310");
    auto peer = Adopted();
    EXPECT_EQ(LogIn(*peer, "864200"), 0);
    EXPECT_EQ(LogIn(*peer, "975310"), 1);
    const std::string text = ReadText(dir.File("sender.log"));
    EXPECT_EQ(text.find("975310"), std::string::npos);
    EXPECT_EQ(text.find("864200"), std::string::npos);
    EXPECT_NE(text.find("OnLogin Success pk:11223344 pw:****"), std::string::npos);
}

// What a host finds on the sender's ports: whether a TCP connection is
// taken, and whether a discovery query is answered.
struct Exposure {
    bool tcp[3];
    bool discovery;
};

Exposure Probe() {
    Exposure e{};
    const uint16_t ports[] = {SenderServer::kImagePort, SenderServer::kCommandPort,
                              SenderServer::kThirdPort};
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(ports[i]);
        sa.sin_addr.s_addr = Ip(ServerAddress().c_str());
        e.tcp[i] = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        ::close(fd);
    }
    receiver_sim::SenderQuery query;
    EXPECT_TRUE(query.SendQuery(ServerAddress(), SenderServer::kFirstAnnouncePort));
    e.discovery = query.Receive(1000).has_value();
    return e;
}

// With no login code (the shipped settings, or a first-start box that was
// skipped) no host may connect: nothing listens, nothing answers, and the
// log says why. A code opens the sender; clearing it closes it again.
TEST(SenderServerNoCodeTest, WithoutALoginCodeNothingListensOrAnswers) {
    testsupport::TempDir dir;
    TestServer server;
    ASSERT_EQ(server.SetLog(dir.File("sender.log").c_str(), 700, false), 0);
    const struct {
        int type;
        const char* code;
        bool open;
    } rows[] = {
        {SenderServer::kNoLoginCode, nullptr, false},
        {SenderServer::kGivenLoginCode, "", false},
        {SenderServer::kGivenLoginCode, "135790", true},
        {SenderServer::kNoLoginCode, nullptr, false},
        {SenderServer::kRandomLoginCode, nullptr, true},
    };
    EXPECT_EQ(server.StartSenderServer(nullptr), 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + (row.code ? row.code : "-"));
        server.SetLoginCode(row.type, row.code);
        EXPECT_EQ(server.StartSenderServer(nullptr), 0);
        EXPECT_EQ(server.IsListening(), row.open);
        const Exposure e = Probe();
        for (bool taken : e.tcp) {
            EXPECT_EQ(taken, row.open);
        }
        EXPECT_EQ(e.discovery, row.open);
    }
    EXPECT_NE(ReadText(dir.File("sender.log")).find(SenderServer::kNoCodeText), std::string::npos);
}

// The program hands its code over before the record that starts the
// server: the code is kept until that start, which is the only one, and
// the log warns of a missing code only when there is none.
TEST(SenderServerNoCodeTest, ACodeHandedOverBeforeTheStartIsTheStartsOwn) {
    const struct {
        int type;
        const char* code;
        bool open;
    } rows[] = {
        {SenderServer::kGivenLoginCode, "135790", true},
        {SenderServer::kRandomLoginCode, nullptr, true},
        {SenderServer::kNoLoginCode, nullptr, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + (row.code ? row.code : "-"));
        testsupport::TempDir dir;
        TestServer server;
        ASSERT_EQ(server.SetLog(dir.File("sender.log").c_str(), 700, false), 0);
        server.SetLoginCode(row.type, row.code);
        EXPECT_EQ(server.standbys.load(), 0) << "kept, not started";
        EXPECT_FALSE(server.IsListening());

        ReplySenderDiscovery::AnnounceType record;
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        std::strcpy(record.senderName, "alice");
        EXPECT_EQ(server.StartSenderServer(&record), 0);
        EXPECT_EQ(server.standbys.load(), 1);
        EXPECT_EQ(server.IsListening(), row.open);
        EXPECT_EQ(
            ReadText(dir.File("sender.log")).find(SenderServer::kNoCodeText) != std::string::npos,
            !row.open);
        // Once started, a new code restarts it.
        server.SetLoginCode(SenderServer::kGivenLoginCode, "246801");
        EXPECT_EQ(server.standbys.load(), 2);
        EXPECT_TRUE(server.IsListening());
    }
}

// Codes sent back to back on one connection: after the connection's last
// try nothing is compared, the right code included.
TEST_F(SenderServerTest, CodesPipelinedAfterTheLastTryAreNotCompared) {
    testsupport::TempDir dir;
    ASSERT_EQ(server.SetLog(dir.File("sender.log").c_str(), 700, false), 0);
    server.SetLoginCode(SenderServer::kGivenLoginCode, "482913");
    auto peer = Adopted(0, "127.0.0.3");
    peer->Command().ClearFrames();
    // All in the socket at once (the right one 101st): the server has closed
    // the connection after its last try long before a sender of single codes
    // would have sent the right one.
    constexpr int kCodes = 200;
    std::vector<std::string> codes;
    for (int i = 0; i < kCodes; ++i) {
        codes.push_back(i == 100 ? "482913" : std::to_string(100000 + i));
    }
    ASSERT_TRUE(peer->SendLogins(codes));
    EXPECT_TRUE(peer->Command().WaitForNoOpenConnection());
    EXPECT_EQ(server.loggedIn.load(), 0u);
    for (const auto& f : peer->Command().Frames()) {
        if (f.frame.kind == receiver_sim::SenderFrame::Kind::kAck && !f.frame.payload.empty()) {
            EXPECT_EQ(f.frame.payload[0], 0);
        }
    }
    const std::string text = ReadText(dir.File("sender.log"));
    size_t compared = 0;
    for (size_t at = text.find("wrong code ****"); at != std::string::npos;
         at = text.find("wrong code ****", at + 1)) {
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<size_t>(LoginAttemptLimiter::kConnectionLimit));
}

// The address limit counts before every comparison: a connection adopted
// before its address was refused compares nothing once it is.
TEST_F(SenderServerTest, ARefusedAddressHasNothingComparedOnAnyConnection) {
    server.SetLoginCode(SenderServer::kGivenLoginCode, "482913");
    const int perConnection = LoginAttemptLimiter::kConnectionLimit - 1;
    int sent = 0;
    while (sent < LoginAttemptLimiter::kAddressLimit - 1) {
        ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
        auto peer = Adopted(0, "127.0.0.4");
        for (int i = 0; i < perConnection && sent < LoginAttemptLimiter::kAddressLimit - 1; ++i) {
            ASSERT_EQ(LogIn(*peer, std::to_string(200000 + sent++)), 0);
        }
        server.Logout();
    }
    // One more wrong code refuses the address; the right one that follows on
    // the same connection is not compared.
    ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
    auto peer = Adopted(0, "127.0.0.4");
    peer->Command().ClearFrames();
    ASSERT_TRUE(peer->SendLogin("000000"));
    ASSERT_TRUE(peer->SendLogin("482913"));
    EXPECT_TRUE(peer->Command().WaitForNoOpenConnection());
    EXPECT_EQ(server.loggedIn.load(), 0u);
}

// Input from a receiver reaches the desktop only once it logged in over that
// connection; a receiver that is merely connected types nothing.
TEST_F(SenderServerTest, InputIsReplayedOnlyForTheLoggedInReceiver) {
    namespace wire = receiver_sim::wire;
    const std::vector<uint8_t> key = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 30, 0, 1, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> text = {0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 0};
    const std::vector<uint8_t> mouse = {0x09, 5, 3, 1, 0, 0, 0};
    auto sendAll = [](SenderServerPeer& p, const std::vector<uint8_t>& k,
                      const std::vector<uint8_t>& t, const std::vector<uint8_t>& m) {
        return p.Command().SendEvent(wire::kEvKeyboard, k) &&
               p.Command().SendEvent(wire::kEvStringInput, t) &&
               p.Command().SendEvent(wire::kEvMouse, m);
    };
    auto peer = Adopted();
    TestServer::injector->Clear();
    ASSERT_TRUE(sendAll(*peer, key, text, mouse));
    // A wrong code's answer comes after the input was handled (in order).
    EXPECT_EQ(LogIn(*peer, "wrong"), 0);
    EXPECT_TRUE(TestServer::injector->Events().empty());

    EXPECT_EQ(LogIn(*peer, "x"), 1);
    ASSERT_TRUE(sendAll(*peer, key, text, mouse));
    EXPECT_TRUE(WaitUntil([&] { return TestServer::injector->Events().size() >= 3; }));
    EXPECT_EQ(TestServer::injector->Events().size(), 3u);
    server.Logout();
}

// A receiver that connects while a discovery pass holds the facade (the
// search page's pass, 5 s of every 10 to 14) is held past its usual hold
// until the pass has ended, and then gets in.
TEST_F(SenderServerTest, AReceiverThatMeetsADiscoveryPassGetsInOnceItEnds) {
    facadetest::DiscoveryPass pass(server);
    SenderServerPeer peer(From("127.0.0.1"));
    ASSERT_EQ(peer.ConnectCommand(SenderServer::kCommandPort), 0);
    ASSERT_GE(peer.ConnectRaw(SenderServer::kImagePort), 0);
    // Both wait for the facade, the command connection identified.
    ASSERT_TRUE(WaitUntil([&] { return server.AdoptingForTest() == 2; }));
    // The pass outlasts the hold of a connection that meets a busy facade.
    std::this_thread::sleep_for(std::chrono::milliseconds(SenderServer::kHoldMs + 500));
    EXPECT_EQ(peer.Command().OpenConnections(), 1u) << "dropped while the pass ran";
    EXPECT_EQ(server.commandsAdopted.load(), 0);
    pass.End();
    ASSERT_TRUE(WaitUntil([&] { return server.commandsAdopted.load() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return server.imagesAdopted.load() == 1; }));
    EXPECT_EQ(LogIn(peer, "x"), 1);
}

// One receiver at a time, whatever client of the program holds the login:
// while the program's clients are logged in to a receiver (or logging in),
// a command connection from any other address is refused, and a code that
// comes over a connection adopted before is not compared.
TEST_F(SenderServerTest, WhileAClientOfTheProgramHoldsALoginOthersAreRefused) {
    std::atomic<uint32_t> held{0};
    std::atomic<uint32_t> askedFor{0};
    server.SetLoginHolder([&](uint32_t peer) {
        askedFor = peer;
        const uint32_t address = held.load();
        return address != peer ? address : 0;
    });
    const struct {
        const char* what;
        const char* holds;      // a login held before the receiver connects
        const char* holdsThen;  // one made after its adoption, before its code
        bool adopted;
        int loginResult;  // -1: no answer, the connection is closed
    } rows[] = {
        {"no login anywhere", nullptr, nullptr, true, 1},
        {"a login to another receiver", "127.0.0.3", nullptr, false, -1},
        {"a login to this receiver", "127.0.0.1", nullptr, true, 1},
        {"a login made while it connected", nullptr, "127.0.0.3", true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        held = row.holds ? Ip(row.holds) : 0;
        server.commandsAdopted = 0;
        server.loggedIn = 0;
        SenderServerPeer peer(From("127.0.0.1"));
        Connect(peer, SenderServer::kCommandPort);
        EXPECT_EQ(askedFor.load(), Ip("127.0.0.1"));
        EXPECT_EQ(server.commandsAdopted.load(), row.adopted ? 1 : 0);
        if (!row.adopted) {
            EXPECT_TRUE(peer.Command().WaitForNoOpenConnection());
            continue;
        }
        if (row.holdsThen) {
            held = Ip(row.holdsThen);
        }
        EXPECT_EQ(LogIn(peer, "x"), row.loginResult);
        EXPECT_EQ(server.loggedIn.load(), row.loginResult == 1 ? Ip("127.0.0.1") : 0u);
        if (row.loginResult != 1) {
            EXPECT_TRUE(peer.Command().WaitForNoOpenConnection());
        }
        server.Logout();
        ASSERT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
    }
}

// Before its login, nothing a connected peer sends acts on the facade: a
// start, a stop or a value change goes unanswered and reaches no callback,
// and its leaving is not reported as the session's connection closing. The
// same events of a receiver that logged in are the session's.
TEST_F(SenderServerTest, APeerThatHasNotLoggedInDrivesNothing) {
    namespace wire = receiver_sim::wire;
    struct Seen {
        size_t stopAnswers = 0, startAnswers = 0;
        int stops = 0, values = 0;
    };
    // The peer sends its events and leaves; what the server did meanwhile.
    auto visit = [&](bool logsIn) {
        Seen seen;
        const int stops = server.stopEvents.load();
        const int values = server.valueEvents.load();
        auto peer = Adopted();
        if (logsIn) {
            EXPECT_EQ(LogIn(*peer, "x"), 1);
        }
        peer->Command().ClearFrames();
        EXPECT_TRUE(peer->Command().SendEvent(wire::kEvStopPlayImage, {0x80}));
        EXPECT_TRUE(peer->Command().SendEvent(wire::kEvStartPlayImage, {0x80}));
        EXPECT_TRUE(peer->Command().SendEvent(wire::kEvStopPlayImage, {0x80}));
        EXPECT_TRUE(peer->Command().SendEvent(wire::kEvChangeValue, std::vector<uint8_t>(64, 'v')));
        // A wrong code's answer comes after the events were handled.
        EXPECT_TRUE(peer->SendLogin("wrong"));
        EXPECT_EQ(peer->WaitLoginResult(), 0);
        seen.stopAnswers = peer->Answers(wire::kEvStopPlayImage).size();
        seen.startAnswers = peer->Answers(wire::kEvStartPlayImage).size();
        seen.stops = server.stopEvents.load() - stops;
        seen.values = server.valueEvents.load() - values;
        peer.reset();
        EXPECT_TRUE(WaitUntil([&] { return server.GetStatus() == kVrxDisconnected; }));
        EXPECT_TRUE(Settled());
        return seen;
    };
    const Seen stranger = visit(false);
    EXPECT_EQ(stranger.stopAnswers, 0u);
    EXPECT_EQ(stranger.startAnswers, 0u);
    EXPECT_EQ(stranger.stops, 0);
    EXPECT_EQ(stranger.values, 0);
    const Seen receiver = visit(true);
    EXPECT_EQ(receiver.stopAnswers, 2u);
    EXPECT_EQ(receiver.startAnswers, 1u);
    EXPECT_EQ(receiver.stops, 2);
    EXPECT_EQ(receiver.values, 1);
    // Closes are reported in order: once the receiver's is, the stranger's
    // would have been.
    ASSERT_TRUE(WaitUntil([&] { return server.closes.load() >= 1; }));
    EXPECT_EQ(server.closes.load(), 1) << "a peer that never logged in closed the session";
}

// The receiver's capabilities are read by its login: a receiver answers no
// request of a sender it has not logged in to.
TEST_F(SenderServerTest, TheCapabilitiesAreReadByTheLoginAlone) {
    namespace wire = receiver_sim::wire;
    auto requests = [](SenderServerPeer& peer, uint8_t code) {
        size_t n = 0;
        for (const auto& f : peer.Command().Frames()) {
            n += f.frame.kind == receiver_sim::SenderFrame::Kind::kRequest && f.frame.code == code;
        }
        return n;
    };
    auto peer = Adopted(0x20);
    peer->Command().Settle();
    EXPECT_EQ(requests(*peer, wire::kGetDeviceCap), 0u);
    EXPECT_FALSE(server.HasFbfBit20());
    ASSERT_TRUE(peer->SendLogin("x"));
    ASSERT_EQ(peer->WaitLoginResult(), 1);
    EXPECT_EQ(requests(*peer, wire::kGetDeviceCap), 1u);
    EXPECT_TRUE(server.HasFbfBit20());
}

}  // namespace
