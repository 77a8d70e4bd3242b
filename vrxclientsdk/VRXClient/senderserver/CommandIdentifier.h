// CommandIdentifier: tells receivers from silent peers before a command
// connection reaches the client, each connection on its own deadline, so
// that a peer that never speaks costs nobody else any time.
//
// Every offered connection gets the keep-alive word "vrpaliveROCK" at once;
// it is identified once its first bytes start with one of the command
// channel's prefixes (a receiver answers "vrpaliveROLL", or sends an event
// of its own first). Nothing is read: the client finds every byte the peer
// sent. A connection that stays silent until its deadline, sends something
// else or closes is refused. One thread waits for all of them at once.
//
// THREADING: Offer, Pending and Waiting on any thread; Start and Stop on the
// owner's thread; the callback on the identifier's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/socket.h"

class CommandIdentifier {
public:
    using Clock = std::chrono::steady_clock;
    // Hands the connection on (`spoke`) or closes it (not `spoke`); called
    // while Pending() still counts it.
    using Done = std::function<void(platform::SocketHandle s, uint32_t address, bool spoke)>;

    // At most `maxWaiting` connections wait at once, at most `maxPerAddress`
    // of them from one address.
    CommandIdentifier(int deadlineMs, size_t maxWaiting, size_t maxPerAddress, Done done);
    // Stops the thread and closes what waits.
    ~CommandIdentifier();
    CommandIdentifier(const CommandIdentifier&) = delete;
    CommandIdentifier& operator=(const CommandIdentifier&) = delete;

    // Starts the thread; false when none starts.
    bool Start();
    // Ends the thread and closes every waiting connection. Idempotent.
    void Stop();
    // Takes `s` from `address` (network order). False (and `s` still the
    // caller's) when the thread does not run or too many connections wait,
    // in all or from `address`.
    bool Offer(platform::SocketHandle s, uint32_t address);
    // Whether a connection from `address` is being identified.
    bool Pending(uint32_t address);
    // How many connections are being identified.
    size_t Waiting();

private:
    struct Waiter {
        // Which offer this is: a socket number that a finished connection's
        // close freed may come again before that one is forgotten.
        uint64_t serial;
        platform::SocketHandle s;
        uint32_t address;
        Clock::time_point deadline;
        bool greeted = false;
    };
    enum class Verdict { kWait, kPartial, kSpoke, kRefused };

    void Run();
    // Greets `w` if not yet done and looks at what it sent so far.
    static Verdict Look(Waiter& w);
    void Wake();

    const std::chrono::milliseconds m_Deadline;
    const size_t m_MaxWaiting;
    const size_t m_MaxPerAddress;
    const Done m_Done;
    std::mutex m_Lock;  // guards m_Waiters, m_NextSerial and m_Running
    std::vector<Waiter> m_Waiters;
    uint64_t m_NextSerial = 0;
    bool m_Running = false;
    int m_WakeRead = -1;
    int m_WakeWrite = -1;
    std::unique_ptr<std::thread> m_pThread;
};
