#include "vrxclientsdk/VRXClient/senderserver/SenderServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/socket.h"
#include "vrxclientsdk/VRPClient/ErrorCodes.h"
#include "vrxclientsdk/VRXClient/senderserver/Deadline.h"
#include "vrxclientsdk/VRXClient/senderserver/MyReplySenderDiscovery.h"
#include "vrxclientsdk/VRXClient/senderserver/MySocketServer.h"

namespace {

// Six digits: one code of 1000000. 4294000000 is the largest multiple of
// it below 2^32; values above are drawn again so that every code is equally
// likely.
constexpr uint32_t kCodeCount = 1000000;
constexpr uint32_t kUniformLimit = 4294000000u;
// What log lines show for a login code or a password.
constexpr const char* kMasked = "****";

const char* Masked(const std::string& secret) {
    return secret.empty() ? "" : kMasked;
}

}  // namespace

SenderServer::SenderServer() = default;

SenderServer::SenderServer(std::shared_ptr<InputReplay> replay)
    : QkRdpProvider(std::move(replay)) {}

SenderServer::~SenderServer() {
    // The servers' threads call into this object: they go first.
    StopSenderServer();
    Shutdown();
    platform::CloseSocketHandle(m_AuxSocket.exchange(platform::kInvalidSocket));
}

std::string SenderServer::MakeRandomLoginCode() {
    for (;;) {
        uint32_t value = 0;
        const ssize_t n = ::getrandom(&value, sizeof value, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n != static_cast<ssize_t>(sizeof value)) {
            return {};
        }
        if (value < kUniformLimit) {
            char text[8];
            std::snprintf(text, sizeof text, "%06u", value % kCodeCount);
            return text;
        }
    }
}

std::string SenderServer::GetLoginCode() {
    std::lock_guard<std::mutex> guard(m_CodeLock);
    return m_LoginCode;
}

void SenderServer::SetLoginCode(int type, const char* code) {
    const std::string given = code ? code : "";
    QK_LOGF(LOG_INFO, "SetLoginCode type:%d code:%s", type, Masked(given));
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(m_CodeLock);
        const int oldType = m_LoginCodeType.exchange(type);
        const std::string oldCode = m_LoginCode;
        if (type == kRandomLoginCode) {
            if (oldType != kRandomLoginCode || m_LoginCode.empty()) {
                m_LoginCode = MakeRandomLoginCode();
                if (m_LoginCode.empty()) {
                    QK_LOGF(LOG_ERROR, "SetLoginCode: no random code could be made (%d)", errno);
                }
            }
        } else if (type == kGivenLoginCode) {
            m_LoginCode = given;
        } else {
            m_LoginCode.clear();
        }
        changed = oldType != type || oldCode != m_LoginCode;
    }
    if (changed) {
        // Guesses at the old code tell nothing about the new one.
        m_Attempts.Reset();
    }
    if (changed && m_Started) {
        RestartSenderServer();
    }
}

int SenderServer::StartSenderServer(const ReplySenderDiscovery::AnnounceType* record) {
    std::lock_guard<std::mutex> guard(m_ServerLock);
    m_Started = true;
    if (record) {
        // Bounded: the texts of a record need not end in a zero byte.
        QK_LOGF(LOG_INFO, "StartSenderServer %.40s %.40s %.7s.", record->senderName,
                record->platform, record->maker);
        m_Announce = *record;
    } else {
        QK_LOGF(LOG_INFO, "StartSenderServer");
    }
    std::string code;
    bool haveCode = false;
    {
        std::lock_guard<std::mutex> codeGuard(m_CodeLock);
        code = m_LoginCode;
        haveCode = m_LoginCodeType.load() != kNoLoginCode && !code.empty();
    }
    if (!haveCode) {
        // A sender without a code would let any host on the network in: it
        // neither listens nor answers receivers that look for it.
        StopServersLocked();
        QK_LOGF(LOG_WARN, "StartSenderServer: no login code, receivers cannot connect (%s)",
                kNoCodeText);
        OnStandby("");
        return QK_CLEAR_ERROR();
    }
    if (!m_Adopter.Start()) {
        return QK_ERROR(qkerr::kCreateObject, "m_Adopter");
    }
    if (!m_Identifier.Start()) {
        m_Adopter.Stop();
        return QK_ERROR(qkerr::kCreateObject, "m_Identifier");
    }
    if (!m_pSockSvr) {
        m_pSockSvr = std::make_shared<MySocketServer>(*this);
        m_pSockSvr->SetLogger(GetLogger());
    }
    m_pSockSvr->SetListenAddress(m_ListenAddress.load());
    if (int rc = m_pSockSvr->Start({kImagePort, kCommandPort, kThirdPort}); rc < 0) {
        CopyError(*m_pSockSvr);
        return rc;
    }
    if (!m_pReplyDiscovery) {
        m_pReplyDiscovery = std::make_shared<MyReplySenderDiscovery>(*this);
        m_pReplyDiscovery->SetLogger(GetLogger());
    }
    // Only a sender with a code listens.
    m_Announce.noLoginCode = 0;
    // The server works without its announcement: a failure is only logged.
    m_pReplyDiscovery->SetListenAddress(m_ListenAddress.load());
    m_pReplyDiscovery->Start(kFirstAnnouncePort, kLastAnnouncePort, &m_Announce);
    OnStandby(code.c_str());
    return QK_CLEAR_ERROR();
}

void SenderServer::StopSenderServer() {
    QK_LOGF(LOG_INFO, "StopSenderServer");
    std::lock_guard<std::mutex> guard(m_ServerLock);
    m_Started = false;
    StopServersLocked();
}

bool SenderServer::IsListening() {
    std::lock_guard<std::mutex> guard(m_ServerLock);
    return m_pSockSvr != nullptr;
}

void SenderServer::StopServersLocked() {
    if (m_pReplyDiscovery) {
        m_pReplyDiscovery->Stop();
        m_pReplyDiscovery.reset();
    }
    if (m_pSockSvr) {
        m_pSockSvr->Stop();
        m_pSockSvr.reset();
    }
    // After the accept thread: nothing is offered any more; the identifier
    // hands on to the adopter.
    m_Identifier.Stop();
    m_Adopter.Stop();
    LogCounts(m_Connects.Flush(), "accepted");
    LogCounts(m_Refusals.Flush(), "not adopted");
}

void SenderServer::RestartSenderServer() {
    StopSenderServer();
    StartSenderServer(nullptr);
}

void SenderServer::OnStandby(const char* loginCode) {
    QK_LOGF(LOG_INFO, "OnStandby %s", Masked(loginCode ? loginCode : ""));
}

void SenderServer::OnLogin(const in_addr* receiver) {
    QK_LOGF(LOG_INFO, "OnLogin IP:%s",
            receiver ? platform::FormatIPv4(receiver->s_addr).c_str() : "");
}

platform::SocketHandle SenderServer::TakeAuxSocket() {
    return m_AuxSocket.exchange(platform::kInvalidSocket);
}

void SenderServer::OnConnect(platform::SocketHandle s, uint16_t port) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        QK_LOGF(LOG_NOTICE, "OnConnect: peer of socket %d unknown (%d), closed", s, errno);
        platform::CloseSocketHandle(s);
        return;
    }
    const uint32_t address = peer.sin_addr.s_addr;
    std::vector<LogTally::Count> due;
    const bool logged = m_Connects.Note(address, "", &due);
    LogCounts(due, "accepted");
    if (logged) {
        QK_LOGF(LOG_DEBUG, "OnConnect p:%d s:%d from %s", port, s,
                platform::FormatIPv4(address).c_str());
    }
    if (port != kCommandPort && port != kImagePort && port != kThirdPort) {
        Refuse(s, address, port, "not one of the sender's ports");
        return;
    }
    if (m_Attempts.Refused(address)) {
        Refuse(s, address, port, "too many wrong login codes");
        return;
    }
    // A command connection is identified on its own first.
    const bool taken =
        port == kCommandPort ? m_Identifier.Offer(s, address) : m_Adopter.Offer(s, port, address);
    if (!taken) {
        Refuse(s, address, port, "too many connections wait");
    }
}

void SenderServer::OnIdentified(platform::SocketHandle s, uint32_t address, bool spoke) {
    if (!spoke) {
        Refuse(s, address, kCommandPort, "silent until its deadline, or not a receiver");
        return;
    }
    if (!m_Adopter.Offer(s, kCommandPort, address)) {
        Refuse(s, address, kCommandPort, "too many connections wait");
    }
}

void SenderServer::Refuse(platform::SocketHandle s, uint32_t address, uint16_t port,
                          const char* why) {
    std::vector<LogTally::Count> due;
    const bool logged = m_Refusals.Note(address, why, &due);
    LogCounts(due, "not adopted");
    if (logged) {
        QK_LOGF(LOG_NOTICE, "OnConnect: connection from %s to port %d not adopted (%s), closed",
                platform::FormatIPv4(address).c_str(), port, why);
    }
    platform::CloseSocketHandle(s);
}

void SenderServer::LogCounts(const std::vector<LogTally::Count>& due, const char* what) {
    for (const LogTally::Count& c : due) {
        QK_LOGF(LOG_NOTICE, "OnConnect: %llu more connections from %s %s within a second%s%s%s",
                static_cast<unsigned long long>(c.events), platform::FormatIPv4(c.key).c_str(),
                what, *c.last ? " (last: " : "", c.last, *c.last ? ")" : "");
    }
}

bool SenderServer::IsSessionPeer(uint32_t address) {
    // An ended session has no peer. Only asked here, never forgotten here:
    // a connection routed while the next command connection is being
    // adopted would otherwise wipe that session's address.
    if (GetStatus() == kVrxDisconnected) {
        return false;
    }
    return address != 0 && address == m_ConnectedPeer.load();
}

bool SenderServer::Ready(const ConnectionAdopter::Offered& c,
                         const std::deque<ConnectionAdopter::Offered>& held) {
    if (c.port != kThirdPort) {
        return true;
    }
    // The third connection completes the set: it follows the image one.
    for (const ConnectionAdopter::Offered& other : held) {
        if (other.port == kImagePort && other.address == c.address) {
            return false;
        }
    }
    return true;
}

bool SenderServer::WaitsForDiscovery() {
    // A receiver that connects while the search runs gets in once the pass
    // has ended, instead of being dropped as "busy" after its hold.
    // A pass that ended between the connection's last offer (the facade
    // busy) and this question left the facade free: the next offer takes
    // it.
    return DiscoveryHolds() || DiscoveryEndedWithin(kPassEndedMs);
}

bool SenderServer::KeepHolding(const ConnectionAdopter::Offered& c,
                               const std::deque<ConnectionAdopter::Offered>& held) {
    if (c.port == kCommandPort) {
        return WaitsForDiscovery();
    }
    // Kept until the command connection of its address is adopted or
    // refused.
    for (const ConnectionAdopter::Offered& other : held) {
        if (other.port == kCommandPort && other.address == c.address) {
            return true;
        }
    }
    if (m_Identifier.Pending(c.address)) {
        return true;
    }
    // And once it is, for a hold of its own: the facade may be busy with
    // that connection's first events (its login) when the hold that waited
    // for it has run out.
    const auto adopted = std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(m_PeerAdoptedAt.load()));
    return IsSessionPeer(c.address) &&
           std::chrono::steady_clock::now() < adopted + std::chrono::milliseconds(kHoldMs);
}

bool SenderServer::Route(ConnectionAdopter::Offered& c) {
    switch (c.port) {
        case kCommandPort:
            if (m_Attempts.Refused(c.address)) {
                Refuse(c.s, c.address, c.port, "too many wrong login codes");
                return true;
            }
            // A receiver that is logged in keeps the sender to itself.
            if (m_ReceiverLoggedIn.load() && GetStatus() != kVrxDisconnected &&
                c.address != m_ConnectedPeer.load()) {
                Refuse(c.s, c.address, c.port, "another receiver is logged in");
                return true;
            }
            // So does a receiver that any client of the program is logged
            // in to, or logging in to.
            if (LoginElsewhere(c.address) != 0) {
                Refuse(c.s, c.address, c.port, "the sender is logged in to another receiver");
                return true;
            }
            return AdoptCommand(&c.s, c.address);
        case kImagePort:
            return IsSessionPeer(c.address) && AdoptImage(&c.s);
        case kThirdPort:
            if (!IsSessionPeer(c.address)) {
                return false;
            }
            AdoptThird(c.s);
            return true;
        default:
            Refuse(c.s, c.address, c.port, "not one of the sender's ports");
            return true;
    }
}

void SenderServer::Expired(const ConnectionAdopter::Offered& c) {
    Refuse(c.s, c.address, c.port,
           c.port == kCommandPort ? "the sender stayed busy"
                                  : "no command connection from its address");
}

template <typename Init>
int SenderServer::InitKeepingOnBusy(platform::SocketHandle* s, Init init) {
    // Asked quietly first: a connection held while the facade is busy is
    // offered every 20 ms, and a failed try would log each time.
    if (!CouldOperate()) {
        return qkerr::kBusy;
    }
    const platform::SocketHandle spare = ::fcntl(*s, F_DUPFD_CLOEXEC, 0);
    if (spare < 0) {
        QK_LOGF(LOG_NOTICE, "OnConnect: connection kept for later (%d)", errno);
        return qkerr::kBusy;
    }
    const int rc = init(*s);
    if (rc == qkerr::kBusy) {
        *s = spare;
    } else {
        platform::CloseSocketHandle(spare);
    }
    return rc;
}

bool SenderServer::AdoptCommand(platform::SocketHandle* s, uint32_t peer) {
    // Identifying the receiver takes no longer than the deadline: a silent
    // peer is cut off then (its request fails at once).
    Deadline deadline(kIdentifyMs, [this] { CommandChannel().CloseConnect(); });
    // A connection that arrives while the facade still ends the previous
    // session (or handles a login) is offered again until its hold ends.
    const int rc =
        InitKeepingOnBusy(s, [this](platform::SocketHandle h) { return InitCmdSocket(h); });
    if (rc == qkerr::kBusy) {
        return false;
    }
    // A connection it did not adopt changes nothing here.
    if (rc != 0) {
        QK_LOGF(LOG_NOTICE, "OnConnect: command connection from %s not adopted (%d)",
                platform::FormatIPv4(peer).c_str(), rc);
        return true;
    }
    // The capabilities are the login's to read: a receiver answers no
    // request of a sender it has not logged in to.
    if (deadline.Expired()) {
        QK_LOGF(LOG_NOTICE, "OnConnect: %s did not answer within %d ms, closed",
                platform::FormatIPv4(peer).c_str(), kIdentifyMs);
        return true;
    }
    m_CmdConnected = true;
    m_IBConnected = false;
    m_ThirdAdopted = false;
    return true;
}

void SenderServer::OnAdoptingCommand(uint32_t peer) {
    // Before the connection's first event: a login that came with the
    // connection is checked against this address and is not undone here.
    m_ReceiverLoggedIn = false;
    m_LoginSocket = platform::kInvalidSocket;
    m_Attempts.NewConnection();
    m_PeerAdoptedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    m_ConnectedPeer = peer;
}

bool SenderServer::AdoptImage(platform::SocketHandle* s) {
    const int rc =
        InitKeepingOnBusy(s, [this](platform::SocketHandle h) { return InitIBSocket(h); });
    if (rc == qkerr::kBusy) {
        return false;
    }
    if (rc < 0 || !m_CmdConnected.load()) {
        return true;
    }
    if (HasFbfBit20() && !m_ThirdAdopted.load()) {
        // A third connection completes the set.
        m_IBConnected = true;
    } else {
        m_CmdConnected = false;
        m_IBConnected = false;
    }
    return true;
}

void SenderServer::AdoptThird(platform::SocketHandle s) {
    platform::CloseSocketHandle(m_AuxSocket.exchange(s));
    m_ThirdAdopted = true;
    if (m_CmdConnected.load() && m_IBConnected.load()) {
        m_CmdConnected = false;
        m_IBConnected = false;
    }
}

void SenderServer::CloseCommandAfterAnswer() {
    // The rejection still goes out: the session ends a moment after this
    // event's answer, on the adopter's worker, unless another connection
    // took its place meanwhile.
    const platform::SocketHandle connection = CommandChannel().GetSocket();
    const uint32_t peer = m_ConnectedPeer.load();
    auto end = [this, connection, peer] {
        if (CommandChannel().GetSocket() == connection && m_ConnectedPeer.load() == peer) {
            Logout();
        }
    };
    if (!m_Adopter.Post(kAnswerGraceMs, end)) {
        QK_LOGF(LOG_WARN, "OnLogin: the connection of %s could not be closed",
                platform::FormatIPv4(peer).c_str());
    }
}

int SenderServer::OnLogin(const std::string& password) {
    return OnLoginPassword(password);
}

int SenderServer::OnLoginPassword(const std::string& password) {
    QK_LOGF(LOG_DEBUG, "OnLogin pw:%s", Masked(password));
    const uint32_t address = m_ConnectedPeer.load();
    // A connection that used up its tries, or whose address is refused, gets
    // nothing compared any more: codes sent back to back while it closes
    // guess nothing.
    if (m_Attempts.ConnectionExhausted()) {
        // Its close is already on its way.
        return 0;
    }
    if (m_Attempts.Refused(address)) {
        QK_LOGF(LOG_NOTICE, "OnLogin: %s is refused, code not compared",
                platform::FormatIPv4(address).c_str());
        m_Attempts.ExhaustConnection();
        CloseCommandAfterAnswer();
        return 0;
    }
    // One receiver at a time: a code sent while a client of the program is
    // logged in elsewhere (or logging in) is not compared.
    if (const uint32_t elsewhere = LoginElsewhere(address); elsewhere != 0) {
        QK_LOGF(LOG_NOTICE, "OnLogin: %s refused, logged in to %s",
                platform::FormatIPv4(address).c_str(), platform::FormatIPv4(elsewhere).c_str());
        CloseCommandAfterAnswer();
        return 0;
    }
    const int type = m_LoginCodeType.load();
    const std::string code = GetLoginCode();
    // Without a code nobody logs in (nothing listens then; a connection
    // adopted before the code was cleared is no exception).
    const bool accepted = type != kNoLoginCode && !code.empty() && password == code;
    if (!accepted) {
        const LoginAttemptLimiter::Verdict verdict = m_Attempts.Wrong(address);
        QK_LOGF(LOG_NOTICE, "OnLogin: wrong code %s from %s", Masked(password),
                platform::FormatIPv4(address).c_str());
        if (verdict.refuseAddress) {
            QK_LOGF(LOG_WARN, "OnLogin: %s refused for %d s after %d wrong codes",
                    platform::FormatIPv4(address).c_str(), LoginAttemptLimiter::kWindowMs / 1000,
                    LoginAttemptLimiter::kAddressLimit);
        }
        if (verdict.refuseAll) {
            QK_LOGF(LOG_WARN,
                    "OnLogin: %d wrong codes within %d min from all addresses: every address "
                    "refused until the first of them is %d min old",
                    LoginAttemptLimiter::kServerLimit, LoginAttemptLimiter::kServerWindowMs / 60000,
                    LoginAttemptLimiter::kServerWindowMs / 60000);
        }
        if (verdict.closeConnection) {
            QK_LOGF(LOG_NOTICE, "OnLogin: connection of %s closed after %d wrong codes",
                    platform::FormatIPv4(address).c_str(), LoginAttemptLimiter::kConnectionLimit);
            CloseCommandAfterAnswer();
        }
        return 0;
    }
    if (int rc = ReadReceiverSetup(); rc < 0) {
        return rc;
    }
    const uint32_t key = LoginKey();
    const uint8_t* k = reinterpret_cast<const uint8_t*>(&key);
    QK_LOGF(LOG_DEBUG, "OnLogin Success pk:%02X%02X%02X%02X pw:%s", k[0], k[1], k[2], k[3],
            Masked(password));
    in_addr receiver{};
    receiver.s_addr = m_ConnectedPeer.load();
    SetPeerAddress(receiver.s_addr);
    m_LoginSocket = CommandChannel().GetSocket();
    m_ReceiverLoggedIn = true;
    OnLogin(&receiver);
    return 1;
}

int SenderServer::Login(uint32_t ipv4, const char* name, const char* password) {
    m_ReceiverLoggedIn = false;
    m_LoginSocket = platform::kInvalidSocket;
    return QkRdpProvider::Login(ipv4, name, password);
}

void SenderServer::SetLoginHolder(LoginHolder holder) {
    std::lock_guard<std::mutex> guard(m_HolderLock);
    m_LoginHolder = std::move(holder);
}

uint32_t SenderServer::LoginElsewhere(uint32_t peer) {
    LoginHolder holder;
    {
        std::lock_guard<std::mutex> guard(m_HolderLock);
        holder = m_LoginHolder;
    }
    if (holder) {
        return holder(peer);
    }
    // This object's own login, when nobody tells of the others.
    const uint32_t own = GetPeerAddress();
    return OwnsConnection() && GetStatus() != kVrxDisconnected && own != peer ? own : 0;
}

bool SenderServer::ActsOnReceiverEvents() {
    return OwnsConnection() || m_ReceiverLoggedIn.load();
}

bool SenderServer::AwaitsReceiverConnection() {
    return m_Adopter.Holds(kImagePort, m_ConnectedPeer.load());
}

bool SenderServer::MayReplayInput() {
    if (QkRdpProvider::MayReplayInput()) {
        return true;
    }
    const platform::SocketHandle socket = CommandChannel().GetSocket();
    return m_ReceiverLoggedIn.load() && GetStatus() != kVrxDisconnected &&
           socket != platform::kInvalidSocket && socket == m_LoginSocket.load();
}
