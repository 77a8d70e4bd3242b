#include "vrxclientsdk/VRXClient/senderserver/ReplySenderDiscovery.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "vrxclientsdk/VRPClient/ErrorCodes.h"

namespace {

// How long the thread waits for a query before it looks at its flag again:
// the bound of Stop's wait.
constexpr int kDiscoveryPollMs = 100;
// At most this many ports are answered on.
constexpr size_t kMaxDiscoverySockets = 64;
// The span over which a source's replies are counted.
constexpr uint64_t kReplyWindowMs = 1000;
// Source addresses counted at once; beyond (a flood from forged addresses)
// queries go unanswered until their seconds are over.
constexpr size_t kMaxCountedSources = 1024;

}  // namespace

ReplySenderDiscovery::ReplySenderDiscovery() = default;

ReplySenderDiscovery::~ReplySenderDiscovery() {
    Stop();
}

ByteString ReplySenderDiscovery::BuildReply(const AnnounceType& record) {
    return EncodeSenderAnnounce(record);
}

int ReplySenderDiscovery::Start(uint16_t firstPort, uint16_t lastPort, const AnnounceType* record) {
    Stop();
    if (!record) {
        return QK_ERROR(qkerr::kCreateObject, "ReplySenderDiscovery: no announce record");
    }
    m_Record = std::make_unique<AnnounceType>(*record);
    for (uint32_t port = firstPort; port <= lastPort && m_Sockets.size() < kMaxDiscoverySockets;
         ++port) {
        const platform::SocketHandle s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0) {
            const int error = errno;
            CloseSockets();
            return QK_ERROR(-error);
        }
        int one = 1;
        if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
            QK_LOGF(LOG_WARN, "Start setsockopt(SO_BROADCAST) fail %d", errno);
            platform::CloseSocketHandle(s);
            continue;
        }
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = m_ListenAddress.load();
        local.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            // Another program holds the port: the others still answer.
            QK_LOGF(LOG_WARN, "Start bind port %d error: %d", static_cast<int>(port), errno);
            platform::CloseSocketHandle(s);
            continue;
        }
        QK_LOGF(LOG_DEBUG, "Bind Brdcast p:%d s:%d.", static_cast<int>(port), s);
        m_Sockets.push_back(s);
    }
    m_Running = true;
    const AnnounceType* copy = m_Record.get();
    m_pReplyDiscoveryThread = platform::StartThread<boost::thread>(
        "sender-discover", [this, copy] { ReplyThread(copy); });
    if (!m_pReplyDiscoveryThread) {
        m_Running = false;
        CloseSockets();
        return QK_ERROR(qkerr::kCreateObject, "m_pReplyDiscoveryThread");
    }
    return 0;
}

void ReplySenderDiscovery::Stop() {
    m_Running = false;
    if (m_pReplyDiscoveryThread) {
        m_pReplyDiscoveryThread->join();
        m_pReplyDiscoveryThread.reset();
    }
    CloseSockets();
    m_Record.reset();
}

void ReplySenderDiscovery::CloseSockets() {
    for (platform::SocketHandle s : m_Sockets) {
        QK_LOGF(LOG_DEBUG, "close socket %d.", s);
        platform::CloseSocketHandle(s);
    }
    m_Sockets.clear();
}

void ReplySenderDiscovery::OnQuery() {}

void ReplySenderDiscovery::ReplyThread(const AnnounceType* record) {
    std::vector<pollfd> fds;
    for (platform::SocketHandle s : m_Sockets) {
        fds.push_back({s, POLLIN, 0});
    }
    while (m_Running) {
        const int ready = ::poll(fds.data(), fds.size(), kDiscoveryPollMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            QK_LOGF(LOG_ERROR, "ReplyThread poll failed: %d", errno);
            return;
        }
        for (const pollfd& p : fds) {
            if (p.revents & POLLIN) {
                AnswerOne(p.fd, *record);
            }
        }
    }
}

void ReplySenderDiscovery::AnswerOne(platform::SocketHandle s, const AnnounceType& record) {
    uint8_t query[sizeof kSenderQuery] = {};
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes recvfrom tell the datagram's real length, so a longer
    // one that merely starts with the query is seen and dropped.
    const ssize_t n = ::recvfrom(s, query, sizeof query, MSG_TRUNC | MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0 || !IsSenderQuery(std::span<const uint8_t>(query, std::min<size_t>(n, sizeof query)),
                                static_cast<size_t>(n))) {
        return;
    }
    if (!MayAnswer(from.sin_addr.s_addr)) {
        return;
    }
    OnQuery();
    const ByteString reply = BuildReply(record);
    ::sendto(s, reply.data(), reply.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from),
             fromLength);
}

bool ReplySenderDiscovery::MayAnswer(uint32_t source) {
    const uint64_t now = platform::NowMs();
    auto it = m_Answered.find(source);
    if (it == m_Answered.end()) {
        if (m_Answered.size() >= kMaxCountedSources) {
            std::erase_if(m_Answered, [now](const auto& entry) {
                return now - entry.second.first >= kReplyWindowMs;
            });
            if (m_Answered.size() >= kMaxCountedSources) {
                return false;
            }
        }
        it = m_Answered.emplace(source, std::make_pair(now, 0)).first;
    }
    auto& [since, replies] = it->second;
    if (now - since >= kReplyWindowMs) {
        since = now;
        replies = 0;
    }
    if (replies >= kRepliesPerSecond) {
        if (replies++ == kRepliesPerSecond) {
            QK_LOGF(LOG_NOTICE, "ReplyThread: queries from %s unanswered for the rest of a second",
                    platform::FormatIPv4(source).c_str());
        }
        return false;
    }
    ++replies;
    return true;
}
