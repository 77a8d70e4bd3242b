// CommandIdentifier on socket pairs: the test holds the peer's end of each
// offered connection and judges by the verdicts handed on, when they came,
// and what the peer and the offered socket hold.
#include "vrxclientsdk/VRXClient/senderserver/CommandIdentifier.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDeadlineMs = 1500;
constexpr size_t kMaxWaiting = 8;
const std::string kGreeting = "vrpaliveROCK";
const std::string kRoll = "vrpaliveROLL";
const std::string kEvent = std::string("vrpcmd\0\0", 8) + "\x84\x00\x00\x00";

// True once `done` holds (within 2 s).
template <typename Pred>
bool Eventually(Pred done) {
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One connection: `offered` goes to the identifier, `peer` stays here.
struct Connection {
    Connection() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        offered = fds[0];
        peer = fds[1];
    }
    ~Connection() { ::close(peer); }
    bool Send(const std::string& bytes) const {
        return bytes.empty() || ::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                    static_cast<ssize_t>(bytes.size());
    }
    // What the identifier wrote to the peer so far (within `ms`).
    std::string Received(int ms = 2000) const {
        std::string got;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < kGreeting.size() && Clock::now() < end) {
            pollfd p{peer, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1) {
                char buffer[64];
                const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    break;
                }
                got.append(buffer, static_cast<size_t>(n));
            }
        }
        return got;
    }
    // True once the identifier's end was closed (within `ms`).
    bool Closed(int ms = 2000) const {
        char buffer[64];
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            pollfd p{peer, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1 && ::recv(peer, buffer, sizeof buffer, 0) <= 0) {
                return true;
            }
        }
        return false;
    }
    int offered = -1;
    int peer = -1;
};

class CommandIdentifierTest : public testing::Test {
protected:
    struct Verdict {
        int s = -1;
        uint32_t address = 0;
        bool spoke = false;
        bool pending = false;  // Pending(address) while it was handed on
        std::string unread;    // what the offered socket still held
        Clock::time_point at;
    };

    // Waits until `count` verdicts came (within `ms`).
    bool WaitForVerdicts(size_t count, int ms = 5000) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::milliseconds(ms),
                                  [&] { return m_verdicts.size() >= count; });
    }
    std::vector<Verdict> Verdicts() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_verdicts;
    }
    const Verdict* VerdictOf(const std::vector<Verdict>& all, uint32_t address) {
        for (const Verdict& v : all) {
            if (v.address == address) {
                return &v;
            }
        }
        return nullptr;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Verdict> m_verdicts;
    // Run on the identifier's thread after a verdict was noted and the
    // socket closed.
    std::function<void(int s, uint32_t address)> afterVerdict;
    // Last: its thread stops before the members it uses go.
    CommandIdentifier identifier{
        kDeadlineMs, kMaxWaiting, kMaxWaiting,
        [this](platform::SocketHandle s, uint32_t address, bool spoke) {
            Verdict v{s, address, spoke, identifier.Pending(address), {}, Clock::now()};
            char buffer[64];
            const ssize_t n = ::recv(s, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
            if (n > 0) {
                v.unread.assign(buffer, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_verdicts.push_back(v);
            }
            m_changed.notify_all();
            // Handed on or refused, the connection is this callback's.
            ::close(s);
            if (afterVerdict) {
                afterVerdict(s, address);
            }
        }};
};

// Every connection is greeted, then judged by its first bytes on its own
// deadline: a receiver's answer or event is handed on at once with nothing
// read from it; other bytes and a close are refused at once; silence is
// refused at the deadline, without holding up the others.
TEST_F(CommandIdentifierTest, EachConnectionIsJudgedByWhatItSendsFirstOnItsOwnDeadline) {
    const struct Row {
        const char* what;
        std::string first;
        std::string later;  // sent 100 ms after the first bytes
        bool close;
        bool spoke;
    } rows[] = {
        {"the keep-alive answer", kRoll, "", false, true},
        {"an event before the answer", kEvent, "", false, true},
        {"the answer in two pieces", kRoll.substr(0, 5), kRoll.substr(5), false, true},
        {"another protocol", "GET / HTTP/1.1\r\n", "", false, false},
        {"a prefix that goes wrong", "vrpal", "XXXXXXX", false, false},
        {"a close", "", "", true, false},
        {"silence", "", "", false, false},
    };
    ASSERT_TRUE(identifier.Start());
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<Clock::time_point> offeredAt;
    for (const Row& row : rows) {
        connections.push_back(std::make_unique<Connection>());
        const auto address = static_cast<uint32_t>(connections.size());
        offeredAt.push_back(Clock::now());
        ASSERT_TRUE(identifier.Offer(connections.back()->offered, address));
        EXPECT_EQ(connections.back()->Received(), kGreeting) << row.what;
        if (row.close) {
            ::shutdown(connections.back()->peer, SHUT_WR);
        }
        ASSERT_TRUE(connections.back()->Send(row.first));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (size_t i = 0; i < std::size(rows); ++i) {
        ASSERT_TRUE(connections[i]->Send(rows[i].later));
    }
    ASSERT_TRUE(WaitForVerdicts(std::size(rows)));
    const std::vector<Verdict> all = Verdicts();
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        const Verdict* v = VerdictOf(all, static_cast<uint32_t>(i + 1));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->spoke, row.spoke);
        EXPECT_TRUE(v->pending) << "not pending while handed on";
        const bool silent = row.first.empty() && !row.close;
        const auto took = v->at - offeredAt[i];
        if (silent) {
            EXPECT_GE(took, std::chrono::milliseconds(kDeadlineMs));
        } else {
            EXPECT_LT(took, std::chrono::milliseconds(kDeadlineMs)) << "waited for silence";
        }
        if (row.spoke) {
            EXPECT_EQ(v->unread, row.first + row.later) << "bytes were taken from the client";
        }
        // Once handed on, no longer.
        EXPECT_TRUE(Eventually([&] { return !identifier.Pending(static_cast<uint32_t>(i + 1)); }));
    }
    EXPECT_TRUE(Eventually([&] { return identifier.Waiting() == 0; }));
}

// A connection whose socket number the previous one's close freed, offered
// while that one is handed on, is identified like any other.
TEST_F(CommandIdentifierTest, AConnectionReusingAHandedOnSocketNumberIsNotLost) {
    Connection first;
    Connection second;
    std::mutex lock;
    bool offered = false;
    // The identifier's thread stops before what its callback uses goes.
    struct StopFirst {
        CommandIdentifier& identifier;
        ~StopFirst() { identifier.Stop(); }
    } stopFirst{identifier};
    afterVerdict = [&](int s, uint32_t address) {
        if (address != 1) {
            return;
        }
        // The accept thread gets the freed number for the next connection.
        ASSERT_EQ(::dup3(second.offered, s, O_CLOEXEC), s);
        ::close(second.offered);
        second.offered = s;
        std::lock_guard<std::mutex> guard(lock);
        offered = identifier.Offer(s, 2);
    };
    ASSERT_TRUE(identifier.Start());
    ASSERT_TRUE(identifier.Offer(first.offered, 1));
    ASSERT_TRUE(first.Send("not this protocol"));
    ASSERT_TRUE(WaitForVerdicts(1));
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> guard(lock);
        return offered;
    }));
    EXPECT_EQ(second.Received(), kGreeting);
    ASSERT_TRUE(second.Send(kRoll));
    ASSERT_TRUE(WaitForVerdicts(2, kDeadlineMs * 3)) << "the second connection was dropped";
    const std::vector<Verdict> all = Verdicts();
    const Verdict* v = VerdictOf(all, 2);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->spoke);
}

// Offers while stopped or beyond the limit stay the caller's; Stop closes
// what waits and hands nothing on.
TEST_F(CommandIdentifierTest, OffersBeyondTheLimitOrWhileStoppedAreRefusedAndStopClosesTheRest) {
    Connection early;
    EXPECT_FALSE(identifier.Offer(early.offered, 1));
    ::close(early.offered);
    ASSERT_TRUE(identifier.Start());
    std::vector<std::unique_ptr<Connection>> waiting;
    for (size_t i = 0; i < kMaxWaiting; ++i) {
        waiting.push_back(std::make_unique<Connection>());
        ASSERT_TRUE(identifier.Offer(waiting.back()->offered, 7));
    }
    EXPECT_TRUE(identifier.Pending(7));
    EXPECT_FALSE(identifier.Pending(8));
    EXPECT_EQ(identifier.Waiting(), kMaxWaiting);
    Connection beyond;
    EXPECT_FALSE(identifier.Offer(beyond.offered, 8));
    EXPECT_TRUE(beyond.Send("x")) << "a refused offer's socket was closed";
    ::close(beyond.offered);

    identifier.Stop();
    for (const auto& c : waiting) {
        EXPECT_TRUE(c->Closed());
    }
    EXPECT_EQ(identifier.Waiting(), 0u);
    EXPECT_FALSE(identifier.Pending(7));
    EXPECT_TRUE(Verdicts().empty());
    Connection late;
    EXPECT_FALSE(identifier.Offer(late.offered, 9));
    ::close(late.offered);
}

}  // namespace
