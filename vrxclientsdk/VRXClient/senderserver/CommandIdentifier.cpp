#include "vrxclientsdk/VRXClient/senderserver/CommandIdentifier.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/thread.h"
#include "vrxclientsdk/VRPClient/CmdCodes.h"

namespace {

// How often a peer that sent part of a prefix is looked at again.
constexpr auto kPartialStep = std::chrono::milliseconds(20);

// Whether the `n` bytes seen may still begin `prefix`.
bool Begins(const uint8_t* seen, size_t n, const char* prefix) {
    return std::memcmp(seen, prefix, std::min(n, cmd::kPrefixSize)) == 0;
}

}  // namespace

CommandIdentifier::CommandIdentifier(int deadlineMs, size_t maxWaiting, size_t maxPerAddress,
                                     Done done)
    : m_Deadline(deadlineMs),
      m_MaxWaiting(maxWaiting),
      m_MaxPerAddress(maxPerAddress),
      m_Done(std::move(done)) {}

CommandIdentifier::~CommandIdentifier() {
    Stop();
}

bool CommandIdentifier::Start() {
    Stop();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    m_WakeRead = fds[0];
    m_WakeWrite = fds[1];
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Running = true;
    }
    m_pThread = platform::StartThread("sender-identify", [this] { Run(); });
    if (!m_pThread) {
        Stop();
        return false;
    }
    return true;
}

void CommandIdentifier::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Running = false;
    }
    Wake();
    platform::JoinThread(m_pThread);
    std::lock_guard<std::mutex> guard(m_Lock);
    for (const Waiter& w : m_Waiters) {
        platform::CloseSocketHandle(w.s);
    }
    m_Waiters.clear();
    for (int* fd : {&m_WakeRead, &m_WakeWrite}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

bool CommandIdentifier::Offer(platform::SocketHandle s, uint32_t address) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_Running || m_Waiters.size() >= m_MaxWaiting) {
            return false;
        }
        // A host that keeps connections open costs itself, not the others.
        const auto fromAddress =
            std::count_if(m_Waiters.begin(), m_Waiters.end(),
                          [address](const Waiter& w) { return w.address == address; });
        if (static_cast<size_t>(fromAddress) >= m_MaxPerAddress) {
            return false;
        }
        m_Waiters.push_back({m_NextSerial++, s, address, Clock::now() + m_Deadline});
    }
    Wake();
    return true;
}

bool CommandIdentifier::Pending(uint32_t address) {
    std::lock_guard<std::mutex> guard(m_Lock);
    return std::any_of(m_Waiters.begin(), m_Waiters.end(),
                       [address](const Waiter& w) { return w.address == address; });
}

size_t CommandIdentifier::Waiting() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Waiters.size();
}

void CommandIdentifier::Wake() {
    if (m_WakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_WakeWrite, &byte, 1);
    }
}

CommandIdentifier::Verdict CommandIdentifier::Look(Waiter& w) {
    if (!w.greeted) {
        // The keep-alive word asks the receiver to speak.
        char greeting[cmd::kAliveMessageSize];
        std::memcpy(greeting, cmd::kAlivePrefix, cmd::kPrefixSize);
        std::memcpy(greeting + cmd::kPrefixSize, cmd::kRock, sizeof cmd::kRock);
        const ssize_t sent = platform::SendNoSignal(w.s, greeting, sizeof greeting, MSG_DONTWAIT);
        if (sent != static_cast<ssize_t>(sizeof greeting)) {
            return Verdict::kRefused;
        }
        w.greeted = true;
    }
    uint8_t seen[cmd::kPrefixSize];
    const ssize_t n = ::recv(w.s, seen, sizeof seen, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Verdict::kWait
                                                                         : Verdict::kRefused;
    }
    const size_t got = static_cast<size_t>(n);
    if (got == 0 ||
        (!Begins(seen, got, cmd::kAlivePrefix) && !Begins(seen, got, cmd::kCmdPrefix))) {
        return Verdict::kRefused;  // closed, or not this protocol
    }
    if (got < cmd::kPrefixSize) {
        return Verdict::kPartial;
    }
    return Verdict::kSpoke;
}

void CommandIdentifier::Run() {
    std::vector<pollfd> fds;
    for (;;) {
        std::vector<std::pair<Waiter, bool>> finished;
        Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        fds.clear();
        fds.push_back({m_WakeRead, POLLIN, 0});
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (!m_Running) {
                return;
            }
            const Clock::time_point now = Clock::now();
            for (Waiter& w : m_Waiters) {
                const Verdict verdict = Look(w);
                const bool waits = verdict == Verdict::kWait || verdict == Verdict::kPartial;
                if (waits && now < w.deadline) {
                    next = std::min(next, w.deadline);
                    if (verdict == Verdict::kWait) {
                        fds.push_back({w.s, POLLIN, 0});
                    } else {
                        // Its bytes stay unread: poll would wake at once.
                        next = std::min(next, now + kPartialStep);
                    }
                } else {
                    finished.emplace_back(w, verdict == Verdict::kSpoke);
                }
            }
        }
        // Still counted as pending while handed on: an image connection of
        // the same peer keeps waiting for it.
        for (const auto& [w, spoke] : finished) {
            m_Done(w.s, w.address, spoke);
        }
        if (!finished.empty()) {
            std::lock_guard<std::mutex> guard(m_Lock);
            for (const auto& [w, spoke] : finished) {
                // By its serial: the callback closed its socket, and an offer
                // made since may hold the same number.
                std::erase_if(m_Waiters,
                              [&w = w](const Waiter& x) { return x.serial == w.serial; });
            }
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(left, 0) + 1));
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_WakeRead, drain, sizeof drain) > 0) {
            }
        }
    }
}
