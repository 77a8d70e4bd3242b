/*
 * Runs one framed TCP connection: a network thread reads frames, a dispatcher thread hands queued
 * events to handlers, and a closer thread reports a loss. Connect, ReConnect and InitSocket place
 * a socket in m_Socket under the connect lock, and StartThreads then starts the threads on it. A
 * request sets m_PendingAnswer, sends, and pumps messages while ReadFrame matches incoming codes
 * against it and wakes the waiter through m_AnswerCondition. Any other handled code is queued in
 * m_Events. Close clears m_Running, shuts the socket and wakes every waiter, joins the threads,
 * and only then closes the socket. CallScope counts public calls so that ShutdownConnection can
 * wait for them.
 */
#include "vrxclientsdk/VRPClient/ProtocolBase.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/syserror.h"
#include "platform/thread.h"
#include "vrxclientsdk/VRPClient/ErrorCodes.h"
#include "vrxclientsdk/VRPClient/PortConnector.h"
#include "vrxclientsdk/VRPClient/WaitStep.h"

namespace {

// A shutdown waits at most this long for calls on other threads to return;
// they notice the closed connection within one step.
constexpr uint64_t kShutdownWaitMs = 10000;

// Clamps a size for %d log arguments: a 3 GB length logs as 2147483647 instead of wrapping to a
// negative number.
int ToInt(size_t n) {
    return static_cast<int>(std::min<size_t>(n, 0x7fffffff));
}

}  // namespace

// The count rises in the constructor and falls in the destructor, so every return of a scoped call
// lowers it, early error returns included. Copying is deleted so that one scope never lowers it
// twice.
class ProtocolBase::CallScope {
public:
    explicit CallScope(ProtocolBase& p) : m_p(p) { m_p.m_CallsInProgress.fetch_add(1); }
    ~CallScope() { m_p.m_CallsInProgress.fetch_sub(1); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    ProtocolBase& m_p;
};

namespace {

// The longest the network thread sleeps while nothing arrives and nothing
// ends the connection: it asks IsPeerAlive again after this.
constexpr int kNetworkIdleWaitMs = 1000;

}  // namespace

// If eventfd fails, m_NetworkWake is invalid and WakeNetworkThread does nothing; closes then rely
// on socket shutdown and the poll timeout. The one zero byte is the layout SetCmdPrefix builds for
// an empty prefix: prefix, then a code slot.
ProtocolBase::ProtocolBase()
    : m_NetworkWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_SendBuffer(1, '\0') {
    platform::SocketStartup();
}

void ProtocolBase::WakeNetworkThread() {
    if (m_NetworkWake.valid()) {
        const uint64_t one = 1;
        // The write result is ignored: even without the wake, the network thread sees a close on
        // socket shutdown or within kNetworkIdleWaitMs.
        [[maybe_unused]] const ssize_t n = ::write(m_NetworkWake.get(), &one, sizeof one);
    }
}

ProtocolBase::~ProtocolBase() {
    ShutdownConnection();
    // Pairs with the SocketStartup in the constructor, after every thread has been joined.
    platform::SocketCleanup();
}

// ---------------------------------------------------------------------------
// set-up

void ProtocolBase::SetCmdPrefix(const void* bytes, size_t length) {
    QK_LOGF(LOG_DEBUG, "SetCmdPrefix %d", ToInt(length));
    // Both locks are taken so that neither the network thread (frame lock, held across ReadFrame)
    // nor a sender (request lock) sees a prefix half changed.
    boost::recursive_mutex::scoped_lock frame(m_FrameLock);
    boost::recursive_mutex::scoped_lock request(m_RequestLock);
    m_CmdPrefix.assign(static_cast<const char*>(bytes), length);
    m_Frames.SetPrefix(m_CmdPrefix);
    // The send buffer becomes prefix plus one code slot; with a 4-byte prefix it is 5 bytes, and
    // SendFrame only writes after the prefix.
    m_SendBuffer.assign(m_CmdPrefix);
    m_SendBuffer.push_back('\0');
}

void ProtocolBase::SetCustCmdPrefix(const void* bytes) {
    QK_LOGF(LOG_DEBUG, "SetCustCmdPrefix");
    boost::recursive_mutex::scoped_lock frame(m_FrameLock);
    // Copies exactly m_CmdPrefix.size() bytes from `bytes`; with an empty command prefix it copies
    // none.
    m_Frames.SetCustomPrefix(ByteString(static_cast<const char*>(bytes), m_CmdPrefix.size()));
}

void ProtocolBase::SetSndRcvTimeout(int seconds) {
    QK_LOGF(LOG_DEBUG, "SetSndRcvTimeout %d", seconds);
    // Only sockets configured later, through InitSocketOptions, get this timeout.
    m_SndRcvTimeout = seconds;
}

void ProtocolBase::SetPayloadReader(uint8_t code, PayloadReader reader) {
    if (!reader) {
        // A null reader clears any reader installed for this code.
        m_Frames.SetPayloadReader(code, nullptr);
        return;
    }
    // A reader of this kind reads the connection itself.
    m_Frames.SetPayloadReader(
        code, [reader = std::move(reader)](ByteSource&, ByteString& p) { return reader(p); });
}

void ProtocolBase::SetEventHandler(uint8_t code, EventHandler handler) {
    // Whether a code has a handler decides in ReadFrame whether its frames are queued or only
    // counted as exceptional.
    m_Events.SetHandler(code, std::move(handler));
}

// ---------------------------------------------------------------------------
// reading

int ProtocolBase::ReadExact(void* buffer, size_t length) {
    if (length == 0) {
        // An empty read succeeds as 1, not 0, so that callers that treat 0 as a closed peer do not
        // fail on an empty payload.
        return 1;
    }
    // RecvAll is given m_Running so that it stops when a close begins, and m_IoDeadlineMs bounds
    // its retries.
    int n = RecvAll(m_Socket, buffer, length, 0, &m_Running, m_IoDeadlineMs);
    if (n <= 0) {
        return n;
    }
    if (static_cast<size_t>(n) < length) {
        // A short payload is never a complete one: the stream is out of step.
        // (A peer that closed in the middle of it was reported as 0 above.)
        const int err = errno;
        QK_LOGF(LOG_NOTICE, "Short read %d of %d bytes sock:%d this:%p", n, ToInt(length),
                m_Socket.handle.load(), static_cast<void*>(this));
        // Callers that inspect errno see 0 when no system error was recorded, and otherwise EPROTO
        // in place of the underlying code.
        errno = err == 0 ? 0 : EPROTO;
        return -1;
    }
    return n;
}

int ProtocolBase::Peek(void* buffer, size_t length) {
    return RecvAll(m_Socket, buffer, length, kRecvPeek, &m_Running, m_IoDeadlineMs);
}

void ProtocolBase::CloseSocket() {
    socketio::Close(m_Socket);
}

void ProtocolBase::MarkBroken() {
    // Part of a frame may be on the wire: the stream can't be trusted any
    // more. Shutting the socket down makes the network thread end the
    // connection through the ordinary loss path.
    socketio::Shutdown(m_Socket);
}

void ProtocolBase::InitSocketOptions(platform::SocketHandle socket) {
    int one = 1;
    // Urgent data stays in the ordinary stream, so framing never loses a byte to out-of-band
    // delivery.
    if (::setsockopt(socket, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one) != 0) {
        QK_LOGF(LOG_WARN, "InitSocket setsockopt(SO_OOBINLINE) failed %d", -errno);
    }
    // Small frames go out at once instead of waiting to be coalesced.
    if (::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
        QK_LOGF(LOG_WARN, "InitSocket setsockopt(TCP_NODELAY) failed %d", -errno);
    }
    const int ms = m_SndRcvTimeout.load() * 1000;
    // Seconds become a timeval: 30 gives {30, 0}. A failed setsockopt is only logged, and the
    // socket is still used.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    if (::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
        QK_LOGF(LOG_WARN, "InitSocket setsockopt(SO_SNDTIMEO) failed %d", -errno);
    }
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        QK_LOGF(LOG_WARN, "InitSocket setsockopt(SO_RCVTIMEO) failed %d", -errno);
    }
}

// ---------------------------------------------------------------------------
// connection

int ProtocolBase::Connect(const std::string& address, const std::vector<uint16_t>& ports,
                          bool noDispatcher, int timeoutSeconds) {
    CallScope scope(*this);
    // Any earlier connection is ended before the new arguments are stored for ReConnect.
    CloseConnect();
    {
        boost::recursive_mutex::scoped_lock connect(m_ConnectLock);
        m_Address = address;
        m_Ports = ports;
        m_NoDispatcher = noDispatcher;
        m_ConnectTimeout = timeoutSeconds;
    }
    return OpenConnect(address, ports, noDispatcher, timeoutSeconds);
}

int ProtocolBase::ReConnect() {
    CallScope scope(*this);
    QK_LOGF(LOG_INFO, "ReConnect %s sock:%d this:%p", m_Address.c_str(), m_Socket.handle.load(),
            static_cast<void*>(this));
    boost::recursive_mutex::scoped_lock connect(m_ConnectLock);
    // ReConnect only replaces a connection that still holds a socket. The old threads are joined
    // by StartThreads inside OpenConnect.
    if (m_Socket.handle.load() == platform::kInvalidSocket) {
        return QK_ERROR(qkerr::kInitObject, "Invalid m_Socket");
    }
    CloseSocket();
    return OpenConnect(m_Address, m_Ports, m_NoDispatcher, m_ConnectTimeout);
}

int ProtocolBase::OpenConnect(const std::string& address, const std::vector<uint16_t>& ports,
                              bool noDispatcher, int timeoutSeconds) {
    CallScope scope(*this);
    QK_LOGF(LOG_DEBUG, "OpenConnect %s %d %d %d this:%p", address.c_str(), ToInt(ports.size()),
            noDispatcher ? 1 : 0, timeoutSeconds, static_cast<void*>(this));
    boost::recursive_mutex::scoped_lock connect(m_ConnectLock);
    // m_InWait is set while a wait pumps messages, so a connect from a pumped message is refused.
    if (IsRequestPending()) {
        return QK_ERROR(qkerr::kReentry, "ProtocolBase::OpenConnect");
    }
    // A socket still held means an earlier close has not finished.
    if (m_Socket.handle.load() != platform::kInvalidSocket) {
        return QK_ERROR(qkerr::kPreviousStillClosing);
    }
    if (ports.empty()) {
        return QK_ERROR(qkerr::kEmptyPortList);
    }
    // The text is only for error messages: ports {5000, 5001} give "5000 5001 ".
    std::string portText;
    for (uint16_t port : ports) {
        portText += std::to_string(port) + " ";
    }
    if (m_ShutDown.load()) {
        return QK_ERROR(qkerr::kNoConnection, address, portText);
    }
    in_addr ip{};
    if (!platform::ParseIPv4(address, &ip)) {
        return QK_ERROR(qkerr::kNoConnection, address, portText);
    }
    // Clears the cancel flag PortConnector watches; a Close on another thread sets it and stops
    // the port loop.
    m_Closing = false;

    PortConnector::Hooks hooks;
    // Sockets are non-blocking while connecting, so that the connect and Handshake steps never
    // block the pumping thread.
    hooks.configure = [this](platform::SocketHandle s) {
        InitSocketOptions(s);
        if (int rc = platform::SetNonBlocking(s, true); rc != 0) {
            QK_LOGF(LOG_WARN, "OpenConnect ioctlsocket(FIONBIO, 1) failed %d", rc);
        }
    };
    hooks.handshake = [this](platform::SocketHandle s) { return Handshake(s); };
    // Messages are pumped with m_InWait set, so a RequestCommand or connect issued from a pumped
    // message is refused as reentry.
    hooks.betweenSteps = [this] {
        m_InWait = true;
        PumpMessages();
        m_InWait = false;
    };
    hooks.cancel = &m_Closing;
    const PortConnector::Result connected =
        PortConnector::Connect(ip, ports, timeoutSeconds, hooks);
    switch (connected.outcome) {
        case PortConnector::Outcome::kConnected:
            break;
        case PortConnector::Outcome::kSystemError:
            return QK_ERROR(-connected.systemError);
        case PortConnector::Outcome::kHandshakeFailed:
            return QK_ERROR(qkerr::kHandshakeFailed);
        case PortConnector::Outcome::kNoConnection:
            return QK_ERROR(qkerr::kNoConnection, address, portText);
    }
    const platform::SocketHandle s = connected.socket;
    // The network thread's reads expect a blocking socket.
    if (int rc = platform::SetNonBlocking(s, false); rc != 0) {
        QK_LOGF(LOG_CRIT, "OpenConnect ioctlsocket(FIONBIO, 0) failed %d", rc);
    }
    {
        // The handle is published together with an emptied peek stash, so bytes peeked from an
        // earlier socket are never read as this one's.
        boost::recursive_mutex::scoped_lock recv(m_Socket.recvLock);
        m_Socket.peekStash.clear();
        m_Socket.handle = s;
    }
    QK_LOGF(LOG_INFO, "OpenConnect use port# %hu sock:%d this:%p", ports[connected.portIndex], s,
            static_cast<void*>(this));
    const int rc = StartThreads(noDispatcher);
    if (rc < 0) {
        // A failed start has already removed the handle from m_Socket without closing it
        // (AbandonStart), so it is closed exactly once, here.
        platform::CloseSocketHandle(s);  // given back by the failed start
    }
    return rc;
}

int ProtocolBase::InitSocket(platform::SocketHandle socket, bool noDispatcher) {
    CallScope scope(*this);
    QK_LOGF(LOG_DEBUG, "InitSocket sock:%d this:%p %d", socket, static_cast<void*>(this),
            noDispatcher ? 1 : 0);
    boost::recursive_mutex::scoped_lock connect(m_ConnectLock);
    if (IsRequestPending()) {
        return QK_ERROR(qkerr::kReentry, "ProtocolBase::InitSocket");
    }
    // The handle check below runs after this close, so a socket it could not release yet refuses
    // the adoption.
    CloseConnect();
    if (m_Socket.handle.load() != platform::kInvalidSocket) {
        return QK_ERROR(qkerr::kPreviousStillClosing);
    }
    if (m_ShutDown.load()) {
        return QK_ERROR(qkerr::kInitObject, "ProtocolBase::InitSocket");
    }
    {
        boost::recursive_mutex::scoped_lock recv(m_Socket.recvLock);
        m_Socket.peekStash.clear();
        m_Socket.handle = socket;
    }
    // The adopted socket keeps its blocking mode; only the options and timeouts are set.
    InitSocketOptions(socket);
    // A failed start gives the socket back: it stays the caller's to close.
    return StartThreads(noDispatcher);
}

int ProtocolBase::StartThreads(bool noDispatcher) {
    boost::recursive_mutex::scoped_lock connect(m_ConnectLock);
    {
        boost::recursive_mutex::scoped_lock threads(m_ThreadsLock);
        // The previous connection's dispatcher and network threads are joined before new ones
        // reuse the same members. The group is not joined from one of its own threads, which would
        // wait for itself.
        platform::JoinThread(m_pDispatcherThread);
    }
    if (m_pThreadGroup && !m_pThreadGroup->is_this_thread_in()) {
        m_pThreadGroup->join_all();
    }
    m_pThreadGroup.reset();
    ++m_Generation;  // an older dispatcher still finishing its step stops
    // Set before the threads start, so their loops find it true on their first test.
    m_Running = true;
    try {
        m_pThreadGroup = std::make_unique<boost::thread_group>();
    } catch (...) {
        AbandonStart();
        return QK_ERROR(qkerr::kCreateObject, "m_pThreadGroup");
    }
    QK_CLEAR_ERROR();
    if (!noDispatcher) {
        { m_Events.Clear(); }
        boost::recursive_mutex::scoped_lock threads(m_ThreadsLock);
        m_pDispatcherThread =
            platform::StartThread<boost::thread>("vrp-dispatch", [this] { DispatcherThread(); });
        if (!m_pDispatcherThread) {
            threads.unlock();
            AbandonStart();
            return QK_ERROR(qkerr::kCreateObject, "m_pDispatcherThread");
        }
    }
    std::unique_ptr<boost::thread> network =
        platform::StartThread<boost::thread>("vrp-network", [this] { RunNetworkThread(); });
    if (!network) {
        AbandonStart();
        return QK_ERROR(qkerr::kCreateObject, "m_pThreadGroup");
    }
    // The group owns the network thread only once it exists; on failure nothing was added.
    m_pThreadGroup->add_thread(network.release());
    QK_CLEAR_ERROR();
    return 0;
}

// Clearing the handle first makes Close skip its final CloseSocket, so the socket goes back to the
// caller unclosed. Close still clears m_Running, which ends a dispatcher that had already started.
void ProtocolBase::AbandonStart() {
    // No thread reads or writes the socket yet: it leaves this object
    // untouched, and the close below ends what did start without closing
    // it a second time later.
    {
        boost::recursive_mutex::scoped_lock recv(m_Socket.recvLock);
        m_Socket.peekStash.clear();
        m_Socket.handle = platform::kInvalidSocket;
    }
    CloseConnect();
}

void ProtocolBase::CloseConnect() {
    QK_LOGF(LOG_DEBUG, "CloseConnect %d %d sock:%d this:%p", m_Running.load() ? 1 : 0,
            m_Closing.load() ? 1 : 0, m_Socket.handle.load(), static_cast<void*>(this));
    Close(0);
}

void ProtocolBase::CloseConnectOrderly(uint32_t lingerMs) {
    QK_LOGF(LOG_DEBUG, "CloseConnectOrderly %u sock:%d this:%p", lingerMs, m_Socket.handle.load(),
            static_cast<void*>(this));
    Close(lingerMs);
}

void ProtocolBase::Close(uint32_t lingerMs) {
    const bool orderly = lingerMs > 0;
    // Wake a network thread blocked in a read or a sender blocked in a write.
    // An orderly close shuts only the sending side, so that the peer still
    // reads what was sent; the threads then see the running flag within a
    // step.
    auto shutdown = [&] {
        if (orderly) {
            socketio::ShutdownSend(m_Socket);
        } else {
            socketio::Shutdown(m_Socket);
        }
    };
    // m_Closing is set before the connect lock is taken: a PortConnector loop holding that lock in
    // OpenConnect sees it and gives up, so this thread can get the lock.
    m_Closing = true;
    m_Running = false;
    shutdown();
    WakeNetworkThread();
    m_Events.Wake();
    m_AnswerCondition.notify_all();
    boost::recursive_mutex::scoped_lock connect(m_ConnectLock);
    // A connect on another thread (a reconnect after a loss) may have
    // finished while this close waited for the lock, and started threads on
    // a new socket: they end too.
    m_Running = false;
    shutdown();
    WakeNetworkThread();
    m_Events.Wake();
    // Joined only when the caller is not one of the group's threads; otherwise the group is left
    // for the next start or shutdown.
    if (m_pThreadGroup && !m_pThreadGroup->is_this_thread_in()) {
        m_pThreadGroup->join_all();
        m_pThreadGroup.reset();
    }
    // Drained only after the threads were joined, so no other reader competes for the socket.
    // lingerMs / kWaitStepMs + 1 steps means a linger shorter than one step still gets one step.
    if (orderly && m_Socket.handle.load() != platform::kInvalidSocket &&
        !socketio::DrainUntilPeerCloses(m_Socket, static_cast<int>(lingerMs / kWaitStepMs) + 1)) {
        QK_LOGF(LOG_NOTICE, "CloseConnectOrderly: the peer did not close sock:%d",
                m_Socket.handle.load());
    }
    if (m_Socket.handle.load() != platform::kInvalidSocket) {
        CloseSocket();
    }
}

void ProtocolBase::ShutdownConnection() {
    // Set first, so that OpenConnect and InitSocket refuse new connections and StartCloserThread
    // starts no closer.
    m_ShutDown = true;
    // The qualified call skips virtual dispatch: from a destructor, an override could run on a
    // half-destroyed object.
    ProtocolBase::CloseConnect();
    // Calls in progress on other threads see the closed connection within
    // one step and return.
    const uint64_t start = platform::NowMs();
    // The wait is bounded by kShutdownWaitMs; the threads are joined afterwards whether or not
    // every call returned.
    while (m_CallsInProgress.load() > 0 && platform::NowMs() - start < kShutdownWaitMs) {
        platform::SleepMs(1);
    }
    {
        boost::recursive_mutex::scoped_lock connect(m_ConnectLock);
        if (m_pThreadGroup && !m_pThreadGroup->is_this_thread_in()) {
            m_pThreadGroup->join_all();
            m_pThreadGroup.reset();
        }
    }
    boost::recursive_mutex::scoped_lock threads(m_ThreadsLock);
    platform::JoinThread(m_pDispatcherThread);
    platform::JoinThread(m_pCloserThread);
}

bool ProtocolBase::IsRequestPending() {
    return m_InWait.load();
}

bool ProtocolBase::IsConnected() {
    // True while a socket is held, even after m_Running dropped; IsLive also checks m_Running.
    return m_Socket.handle.load() != platform::kInvalidSocket;
}

platform::SocketHandle ProtocolBase::GetSocket() {
    return m_Socket.handle.load();
}

// ---------------------------------------------------------------------------
// sending

int ProtocolBase::SendFrame(uint8_t code, const void* payload, size_t length, int flags) {
    // The request lock serialises use of the shared m_SendBuffer. With a 4-byte prefix and 10
    // payload bytes the buffer becomes 15 bytes, with the code at index 4.
    boost::recursive_mutex::scoped_lock request(m_RequestLock);
    const size_t prefix = m_CmdPrefix.size();
    m_SendBuffer.resize(prefix + 1 + length);
    m_SendBuffer[prefix] = static_cast<char>(code);
    if (length > 0) {
        std::memcpy(&m_SendBuffer[prefix + 1], payload, length);
    }
    return SendPrefixed(m_SendBuffer.data(), m_SendBuffer.size(), flags);
}

int ProtocolBase::SendPrefixed(const void* bytes, size_t length, int flags) {
    bool sentSome = false;
    int n = SendAll(m_Socket, bytes, length, flags, &sentSome, m_IoDeadlineMs);
    if (n < 0) {
        const int err = errno;
        // A timeout with nothing sent leaves the stream in step, so the connection is kept. Any
        // other failure, or a partial send, breaks framing and shuts the socket.
        if (err != ETIMEDOUT || sentSome) {
            MarkBroken();
        }
        // Restored because MarkBroken's shutdown may change errno.
        errno = err;
    }
    return n;
}

int ProtocolBase::AckCommand(uint8_t answer, const char* name, const ByteString& payload) {
    CallScope scope(*this);
    QK_LOGF(LOG_INFO, "==> AckCommand Ack:0x%02X %s size:%d sock:%d this:%p", answer, name,
            ToInt(payload.size()), m_Socket.handle.load(), static_cast<void*>(this));
    return SendFrame(answer, payload.data(), payload.size(), 0);
}

int ProtocolBase::SendCommandData(const void* bytes, size_t length, int flags, bool log) {
    CallScope scope(*this);
    if (log) {
        QK_LOGF(LOG_INFO, "==> SendCommandData len:%d sock:%d this:%p", ToInt(length),
                m_Socket.handle.load(), static_cast<void*>(this));
    }
    boost::recursive_mutex::scoped_lock request(m_RequestLock);
    const size_t prefix = m_CmdPrefix.size();
    // No code slot here: the first of `bytes` is the code, so 3 bytes after a 4-byte prefix send
    // 7.
    m_SendBuffer.resize(prefix + length);
    if (length > 0) {
        std::memcpy(&m_SendBuffer[prefix], bytes, length);
    }
    return SendPrefixed(m_SendBuffer.data(), m_SendBuffer.size(), flags);
}

int ProtocolBase::RequestCommand(uint8_t request, uint8_t answer, const char* name,
                                 const ByteString& payload, bool pumpAll, int timeoutSeconds) {
    CallScope scope(*this);
    QK_LOGF(LOG_INFO,
            "==> RequestCommand Req:0x%02X Ans:0x%02X %s size:%d peek:%d timeout:%d pend:%d "
            "sock:%d this:%p",
            request, answer, name, ToInt(payload.size()), pumpAll ? 1 : 0, timeoutSeconds,
            m_InWait.load() ? 1 : 0, m_Socket.handle.load(), static_cast<void*>(this));

    // The one exit of every path after the request was accepted: the pending
    // answer is cleared under the request lock before the result is returned.
    auto finish = [this](int result) {
        boost::recursive_mutex::scoped_lock lock(m_RequestLock);
        m_PendingAnswer = 0;
        return result;
    };
    auto lostResult = [this]() {
        int code = GetErrorCode();
        return code < 0 ? code : QK_ERROR(qkerr::kResponseTimeout, "Cancel", "?");
    };

    {
        boost::recursive_mutex::scoped_lock lock(m_RequestLock);
        // Only one answer can be awaited at a time, because ReadFrame matches a single
        // m_PendingAnswer.
        if (m_InWait.load() || m_PendingAnswer.load() != 0) {
            // A wait on this connection is pumping messages (this call came
            // from a dispatched message), or another request is waiting.
            return QK_ERROR(qkerr::kReentry, "ProtocolBase::RequestCommand");
        }
        if (!IsRunning()) {
            // Reports the last recorded error if it is negative, else a response timeout named
            // "Cancel".
            return lostResult();
        }
        // Set before sending, under the request lock that ReadFrame holds while matching, so an
        // answer that arrives right after the send is not missed.
        m_PendingAnswer = answer;
        if (SendFrame(request, payload.data(), payload.size(), 0) < 0) {
            const int err = platform::LastSystemError();
            m_PendingAnswer = 0;
            // Falls back to EIO when the failed send left no system error.
            return QK_ERROR(-(err ? err : EIO));
        }
    }

    const uint64_t start = platform::NowMs();
    // A negative timeout counts as 0: the loop is skipped and the send alone decides the result.
    const uint64_t limit = static_cast<uint64_t>(std::max(timeoutSeconds, 0)) * 1000u;
    while (platform::NowMs() - start < limit) {
        if (!IsRunning()) {
            return finish(lostResult());
        }
        m_InWait = true;
        if (pumpAll) {
            PumpMessages();
        } else {
            PumpTimerPaintMessages();
        }
        m_InWait = false;
        // The network thread clears m_PendingAnswer once the answer's payload is stored, so 0 here
        // means AnswerPayload is ready.
        if (m_PendingAnswer.load() == 0) {
            break;
        }
        boost::recursive_mutex::scoped_lock wait(m_AnswerWaitLock);
        // The check runs under m_AnswerWaitLock, which ReadFrame takes before notifying, so a
        // notify cannot fall between this check and the wait. The timed wait also bounds each
        // step.
        if (m_PendingAnswer.load() != 0 && IsRunning()) {
            m_AnswerCondition.wait_for(wait, boost::chrono::milliseconds(kWaitStepMs));
        }
    }

    boost::recursive_mutex::scoped_lock lock(m_RequestLock);
    // Still pending means the time ran out. With a timeout of 0 this is the expected case: it is
    // logged and reported as success.
    if (m_PendingAnswer.load() != 0) {
        m_PendingAnswer = 0;
        if (timeoutSeconds > 0) {
            return QK_ERROR(qkerr::kResponseTimeout, name, std::to_string(timeoutSeconds));
        }
        QK_LOGF(LOG_NOTICE,
                "%s command will not wait for response due to timeout is set to 0 second.", name);
    }
    QK_CLEAR_ERROR();
    return 0;
}

// ---------------------------------------------------------------------------
// threads

void ProtocolBase::RunNetworkThread() {
    NetworkThread();
}

bool ProtocolBase::ReadFrame() {
    // A return of 0, or a failure with no system error, is recorded as a graceful close; otherwise
    // the negated system error is recorded. false ends the network loop.
    auto failWithSocketError = [this](int rc) {
        const int err = platform::LastSystemError();
        if (rc == 0 || err == 0) {
            QK_ERROR(qkerr::kGracefullyClosed);
        } else {
            QK_ERROR(-err);
        }
        return false;
    };

    // One line for each run of bytes that were no prefix, however long.
    auto logSkipped = [this] {
        if (m_SkippedBytes != 0) {
            QK_LOGF(LOG_NOTICE,
                    "NetworkThread unknown prefix data: %llu bytes skipped (first 0x%02X) "
                    "sock:%d this:%p",
                    static_cast<unsigned long long>(m_SkippedBytes), m_FirstSkipped,
                    m_Socket.handle.load(), static_cast<void*>(this));
            m_SkippedBytes = 0;
        }
    };
    bool custom = false;
    for (bool found = false; !found;) {
        if (!IsRunning()) {
            logSkipped();
            return true;  // leaving: the loop tests the flag
        }
        const FrameReader::Head head = m_Frames.ReadHead(*this);
        switch (head.kind) {
            case FrameReader::Head::Kind::kCommand:
                found = true;
                logSkipped();
                break;
            case FrameReader::Head::Kind::kCustom:
                found = custom = true;
                logSkipped();
                break;
            case FrameReader::Head::Kind::kSkipped:
                // Only the first byte of a skipped run is kept, for the log line.
                if (m_SkippedBytes++ == 0) {
                    m_FirstSkipped = head.skipped;
                }
                break;
            case FrameReader::Head::Kind::kWait:
                QK_LOGF(LOG_DEBUG,
                        "NetworkThread no enough data to match prefix %d sock:%d this:%p",
                        head.result, m_Socket.handle.load(), static_cast<void*>(this));
                // A partial prefix: after one step the loop polls again with the short stashed
                // timeout.
                platform::SleepMs(kWaitStepMs);
                return true;  // the bytes stay in the stash
            case FrameReader::Head::Kind::kFailed:
                logSkipped();
                return failWithSocketError(head.result);
        }
    }

    // Called after every prefix, whether the frame then turns out to be a command or a custom
    // frame.
    OnPeerAlive();
    if (custom) {
        int rc = OnCustCommand();
        // The default OnCustCommand returns 1, which accepts the frame without reading further.
        if (rc == 0 || rc == -1) {
            return failWithSocketError(rc);
        }
        return true;
    }

    uint8_t code = 0;
    if (int rc = FrameReader::ReadCode(*this, &code); rc <= 0) {
        return failWithSocketError(rc);
    }

    // Held while comparing and reading the payload, so a RequestCommand cannot set or clear
    // m_PendingAnswer in between. Code 0 never matches, since 0 means that no request waits.
    boost::recursive_mutex::scoped_lock request(m_RequestLock);
    if (code != 0 && code == m_PendingAnswer.load()) {
        QK_LOGF(LOG_INFO, "<== NetworkThread got response 0x%02X sock:%d this:%p", code,
                m_Socket.handle.load(), static_cast<void*>(this));
        const int rc = m_Frames.ReadPayload(*this, code, m_AnswerPayload);
        if (rc == 0 || rc == -1) {
            return failWithSocketError(rc);
        }
        m_PendingAnswer = 0;
        // Released before the wait lock is taken, so the requester can take the request lock while
        // it is notified.
        request.unlock();
        boost::recursive_mutex::scoped_lock wait(m_AnswerWaitLock);
        m_AnswerCondition.notify_all();
        return true;
    }
    request.unlock();

    if (!m_Events.HasHandler(code)) {
        std::vector<LogTally::Count> due;
        // Note reports whether this event is logged on its own, and fills `due` with the counts
        // that are ready to be logged.
        const bool logged = m_ExceptionalEvents.Note(0, "", &due);
        LogExceptionalCounts(due);
        if (logged) {
            QK_LOGF(LOG_NOTICE, "<== NetworkThread got exceptional event 0x%02X sock:%d this:%p",
                    code, m_Socket.handle.load(), static_cast<void*>(this));
        }
        return true;
    }
    ByteString payload;
    const int rc = m_Frames.ReadPayload(*this, code, payload);
    if (rc == 0 || rc == -1) {
        return failWithSocketError(rc);
    }
    // Input events would flood the log, so they are not logged one by one.
    if (!IsInputEvent(code)) {
        QK_LOGF(LOG_INFO, "<== NetworkThread got event 0x%02X, len=%d sock:%d this:%p", code,
                ToInt(payload.size()), m_Socket.handle.load(), static_cast<void*>(this));
    }
    m_Events.Push(code, std::move(payload));
    return true;
}

void ProtocolBase::NetworkThread() {
    QK_LOGF(LOG_DEBUG, "NetworkThread begin sock:%d this:%p", m_Socket.handle.load(),
            static_cast<void*>(this));
    while (IsRunning()) {
        if (!IsPeerAlive()) {
            QK_LOGF(LOG_NOTICE, "Peer is treated as dead. Kick it out. sock:%d this:%p",
                    m_Socket.handle.load(), static_cast<void*>(this));
            break;
        }
        // Bytes peeked before wait in the stash and are looked at again in
        // steps; otherwise the thread sleeps until data comes, the socket is
        // shut down or a close wakes it, asking IsPeerAlive now and then.
        bool stashed = false;
        {
            boost::recursive_mutex::scoped_lock recv(m_Socket.recvLock);
            stashed = !m_Socket.peekStash.empty();
        }
        // Stashed bytes are looked at again after a short step; otherwise the poll waits the
        // longer idle time.
        int ready = platform::PollReadableOrWoken(m_Socket.handle.load(), m_NetworkWake.get(),
                                                  stashed ? kWaitStepMs : kNetworkIdleWaitMs);
        if (ready < 0) {
            QK_ERROR(ready);
            break;
        }
        // A timeout with nothing stashed only leads back to IsPeerAlive.
        if (ready == 0 && !stashed) {
            continue;
        }
        // Held across the whole frame, so SetCmdPrefix cannot change the prefix in the middle of
        // one.
        boost::recursive_mutex::scoped_lock frame(m_FrameLock);
        if (!ReadFrame()) {
            break;
        }
    }
    // Counts still held by the tally are logged before the thread ends.
    LogExceptionalCounts(m_ExceptionalEvents.Flush());
    StartCloserThread();
    QK_LOGF(LOG_DEBUG, "NetworkThread end sock:%d this:%p", m_Socket.handle.load(),
            static_cast<void*>(this));
}

void ProtocolBase::LogExceptionalCounts(const std::vector<LogTally::Count>& due) {
    for (const LogTally::Count& c : due) {
        QK_LOGF(LOG_NOTICE,
                "<== NetworkThread got %llu more exceptional events within a second "
                "sock:%d this:%p",
                static_cast<unsigned long long>(c.events), m_Socket.handle.load(),
                static_cast<void*>(this));
    }
}

void ProtocolBase::StartCloserThread() {
    // Only a loop that ended by itself reports the loss; the running flag is
    // cleared before the closer thread starts, so its OnConnectClose sees a
    // stopped connection.
    if (m_Socket.handle.load() == platform::kInvalidSocket) {
        return;
    }
    bool wasRunning = true;
    // The exchange succeeds only while m_Running is still true. A Close has already cleared it, so
    // a close never starts a closer, and at most one exit reports each loss.
    if (!m_Running.compare_exchange_strong(wasRunning, false)) {
        return;
    }
    boost::recursive_mutex::scoped_lock threads(m_ThreadsLock);
    if (m_ShutDown.load()) {
        return;
    }
    // Any earlier closer is joined before its pointer is replaced.
    platform::JoinThread(m_pCloserThread);
    // The next connection starts only after this network thread ended (its
    // start joins it): the generation is still the lost connection's.
    m_LostGeneration = m_Generation.load();
    m_pCloserThread =
        platform::StartThread<boost::thread>("vrp-closer", [this] { OnConnectClose(); });
    // If the closer cannot start, the failure is only logged and no OnConnectClose runs for this
    // loss.
    if (!m_pCloserThread) {
        QK_LOGF(LOG_CRIT, "NetworkThread cannot start the closer thread this:%p",
                static_cast<void*>(this));
    }
}

void ProtocolBase::DispatcherThread() {
    // Captured at start; StartThreads raises m_Generation for each new connection, which ends this
    // loop.
    const unsigned generation = m_Generation.load();
    QK_LOGF(LOG_DEBUG, "DispatcherThread begin sock:%d this:%p", m_Socket.handle.load(),
            static_cast<void*>(this));
    // A dispatcher of an earlier connection still finishing its step stops.
    m_Events.Run([&] { return IsRunning() && m_Generation.load() == generation; },
                 [this](uint8_t code, int result) { HandleRetVal(code, result); });
    // Only the current dispatcher clears the queue, so an old one never drops the new connection's
    // events.
    if (m_Generation.load() == generation) {
        m_Events.Clear();
    }
    QK_LOGF(LOG_DEBUG, "DispatcherThread end sock:%d this:%p", m_Socket.handle.load(),
            static_cast<void*>(this));
}

// ---------------------------------------------------------------------------
// default hooks

void ProtocolBase::OnConnectClose() {
    QK_LOGF(LOG_DEBUG, "OnConnectClose sock:%d this:%p", m_Socket.handle.load(),
            static_cast<void*>(this));
    CloseLostConnection();
}

bool ProtocolBase::CloseLostConnection() {
    // Held while checking LossIsStale and closing, so no new connection can start between the two.
    boost::recursive_mutex::scoped_lock connect(m_ConnectLock);
    if (LossIsStale()) {
        return false;
    }
    CloseConnect();
    return true;
}

void ProtocolBase::HandleRetVal(uint8_t, int) {}

// Accepts each custom frame after its prefix without reading anything more.
int ProtocolBase::OnCustCommand() {
    return 1;
}

void ProtocolBase::OnPeerAlive() {}

// 0 accepts the first port that connects.
int ProtocolBase::Handshake(platform::SocketHandle) {
    return 0;
}

bool ProtocolBase::IsPeerAlive() {
    // Never ends the connection on its own; only read failures do.
    return true;
}

int ProtocolBase::OnUnknownCommand(const ByteString&) {
    QK_LOGF(LOG_DEBUG, "OnUnknownCommand sock:%d this:%p", m_Socket.handle.load(),
            static_cast<void*>(this));
    return -1;
}
