/*
 * A scripted peer for the command side: one serving thread polls a listening TCP socket, an
 * eventfd and every connection, feeds each connection's bytes to a CommandParser, and answers
 * requests from queued, fixed or default replies. Connections, delayed replies, recorded frames,
 * errors and counters are all guarded by m_lock, which the thread drops only while it polls. The
 * public calls take the lock, queue bytes on the newest open connection and Wake the thread, which
 * sends them in its next pass. m_changed is notified after every pass and on every close, and all
 * the WaitFor helpers block on it. Start must run before the thread serves anything; Stop, also
 * run by the destructor, joins the thread and closes every descriptor.
 */
#include "tests/receiver/command/CommandReceiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/byte_order.h"
#include "tests/receiver/command/CommandWire.h"

namespace receiver_sim {

namespace {

// The serving loop looks at its delayed replies at least this often.
constexpr int kLoopStepMs = 20;
// The second part of a split handshake reply follows after this long.
constexpr int kSplitHandshakeDelayMs = 40;
// Bytes read per recv call.
constexpr size_t kReadChunk = 64 * 1024;

void Append(std::vector<uint8_t>& out, std::string_view bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A frame as built here: the prefix, one code byte, then the payload as given.
std::vector<uint8_t> Frame(uint8_t code, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> f;
    Append(f, wire::kCmdPrefix);
    f.push_back(code);
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// A keep-alive is shown by its word. Any other frame shows its code, name and length, then at most
// 32 payload bytes in hex, with " ..." when there are more.
std::string Describe(const SenderFrame& f) {
    if (f.kind == SenderFrame::Kind::kKeepAlive) {
        return "vrpalive" + f.word;
    }
    char head[64];
    std::snprintf(head, sizeof head, "0x%02X %s len=%zu", f.code,
                  CommandParser::NameOf(f.kind, f.code), f.payload.size());
    std::string text = head;
    // Login codes are not written to the log.
    if (f.kind == SenderFrame::Kind::kRequest &&
        (f.code == wire::kLogin || f.code == wire::kLoginEx || f.code == wire::kSupervisorLogin)) {
        return text;
    }
    text += " :";
    for (size_t i = 0; i < f.payload.size() && i < 32; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", f.payload[i]);
        text += hex;
    }
    if (f.payload.size() > 32) {
        text += " ...";
    }
    return text;
}

// The zero-terminated text of a fixed field.
std::string FieldText(const std::vector<uint8_t>& p, size_t at, size_t size) {
    // Reads `size` bytes from offset `at`, so `p` must hold at least at + size bytes; the text
    // ends at the first zero, or fills the whole field when there is none.
    const char* begin = reinterpret_cast<const char*>(p.data() + at);
    const void* zero = std::memchr(begin, 0, size);
    return std::string(begin, zero ? static_cast<const char*>(zero) - begin : size);
}

}  // namespace

CommandReceiver::CommandReceiver(CommandConfig config) : m_config(std::move(config)) {}

CommandReceiver::~CommandReceiver() {
    Stop();
}

// Returns 0, or a negative errno. With port 0 the system picks a port, which getsockname reads
// back into m_port. Every failure calls Stop, which closes whatever was opened; no thread is
// running yet at that point.
int CommandReceiver::Start() {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0) {
        return -errno;
    }
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(m_config.port);
    if (::inet_pton(AF_INET, m_config.bindAddress.c_str(), &sa.sin_addr) != 1) {
        Stop();
        return -EINVAL;
    }
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(m_listenFd, 16) != 0) {
        const int err = errno;
        Stop();
        return -err;
    }
    socklen_t len = sizeof sa;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&sa), &len);
    m_port = ntohs(sa.sin_port);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        const int err = errno;
        Stop();
        return -err;
    }
    // Stop leaves this set, so it is cleared before the thread starts, or Run's loop would not run
    // at all.
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    Log("--", 0,
        "command side listening on " + m_config.bindAddress + ":" + std::to_string(m_port));
    return 0;
}

// Takes ownership of a connected `fd` and makes it non-blocking, as Read and Flush expect. Because
// it is marked handshaken, frames are accepted at once and even the first keep-alive counts as a
// rock. Wake makes the loop rebuild its poll list to include the new fd.
int CommandReceiver::AdoptConnection(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    int id;
    {
        std::lock_guard<std::mutex> g(m_lock);
        Connection& c = m_connections.emplace_back();
        // Adopted and accepted connections share one counter, so ids stay unique and Connections()
        // counts both kinds.
        c.id = id = ++m_accepted;
        c.fd = fd;
        c.handshaken = true;  // the sender answers a connection it accepted at once
        Log("--", c.id, "connected to the sender");
    }
    Wake();
    return id;
}

// The flag is set and the poll woken before the join; descriptors are closed only after the thread
// has exited, so it never polls one that is closed. A second call finds nothing left to join or
// close.
void CommandReceiver::Stop() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    Wake();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard<std::mutex> g(m_lock);
    for (Connection& c : m_connections) {
        Close(c);
    }
    m_connections.clear();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

// Adds 1 to the eventfd counter so poll returns at once; Run drains it. Before Start there is no
// eventfd and this does nothing.
void CommandReceiver::Wake() {
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void CommandReceiver::Log(const char* direction, int connection, const std::string& text) {
    // Each line is flushed at once, so the log holds it even if the test stops right after.
    if (m_config.log) {
        std::fprintf(m_config.log, "[cmd %d] %s %s\n", connection, direction, text.c_str());
        std::fflush(m_config.log);
    }
}

// ---------------------------------------------------------------------------
// serving thread

void CommandReceiver::Run() {
    // The lock is held for the whole pass and released only around poll.
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        std::vector<pollfd> fds;
        // Slots 0 and 1 are fixed, so connection i sits at slot i + 2.
        fds.push_back({m_listenFd, POLLIN, 0});
        fds.push_back({m_wakeFd, POLLIN, 0});
        for (const Connection& c : m_connections) {
            // POLLOUT is asked only when output is waiting; a writable socket would otherwise wake
            // poll on every pass.
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
        }
        int timeout = kLoopStepMs;
        const auto now = Clock::now();
        for (const Delayed& d : m_delayed) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(d.due - now).count();
            // The timeout is the time until the earliest delayed reply, at most the loop step and
            // at least 0: a reply due in 7 ms gives 7, one overdue by 3 ms gives 0.
            timeout = static_cast<int>(std::clamp<long>(ms, 0, timeout));
        }
        lock.unlock();
        ::poll(fds.data(), fds.size(), timeout);
        lock.lock();
        if (m_stop) {
            break;
        }
        // Draining the counter stops the eventfd from staying readable.
        if (fds[1].revents) {
            uint64_t n;
            [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &n, sizeof n);
        }
        if (fds[0].revents & POLLIN) {
            Accept();
        }
        // Connections are only added behind the polled ones and removed
        // below, so the indexes still match.
        for (size_t i = 2; i < fds.size(); ++i) {
            Connection& c = m_connections[i - 2];
            // A connection may have been closed after it was polled, by CloseClient while the lock
            // was free, so its fd is checked again.
            if (c.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                Read(c);
            }
        }
        const auto later = Clock::now();
        // Due replies are applied in list order. One whose connection has closed finds no match in
        // ById and is dropped.
        for (size_t i = 0; i < m_delayed.size();) {
            if (m_delayed[i].due <= later) {
                Delayed d = std::move(m_delayed[i]);
                // Erasing leaves i on the next entry, so the index does not advance here.
                m_delayed.erase(m_delayed.begin() + static_cast<long>(i));
                if (Connection* c = ById(d.connection)) {
                    Apply(*c, d.reply, d.answerCode);
                }
            } else {
                ++i;
            }
        }
        // Sends what the reads, the due replies and the public calls queued during this pass.
        for (Connection& c : m_connections) {
            if (c.fd >= 0) {
                Flush(c);
            }
        }
        // Closed connections are removed only here, after the index-based loop, which keeps the
        // poll slots and the connection list in step.
        std::erase_if(m_connections, [](const Connection& c) { return c.fd < 0; });
        // Settle counts these passes.
        ++m_loops;
        m_changed.notify_all();
    }
}

// Accepts until the non-blocking listener has nothing left. TCP_NODELAY makes small frames go out
// without waiting.
void CommandReceiver::Accept() {
    for (;;) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Connection& c = m_connections.emplace_back();
        c.id = ++m_accepted;
        c.fd = fd;
        Log("--", c.id, "connected");
    }
}

// Reads in 64 KiB chunks; a full chunk may mean more bytes are waiting, so it reads again, while a
// short read or EAGAIN ends reading and moves on to parsing.
void CommandReceiver::Read(Connection& c) {
    uint8_t buf[kReadChunk];
    for (;;) {
        ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            c.parser.Feed(buf, static_cast<size_t>(n));
            if (static_cast<size_t>(n) < sizeof buf) {
                break;
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            break;
        }
        // Closed by the sender (or reset): what is buffered is still parsed.
        SenderFrame frame;
        std::string error;
        // HandleFrame can close the connection, so its fd is checked before each further frame.
        while (c.fd >= 0 && c.parser.Next(&frame, &error) == CommandParser::Status::kFrame) {
            HandleFrame(c, frame);
        }
        // Bytes left in the parser, with no parse error reported, mean the sender closed in the
        // middle of a frame.
        if (c.fd >= 0 && c.parser.Buffered() > 0 && error.empty()) {
            m_errors.push_back("connection " + std::to_string(c.id) + ": closed inside a frame");
            Log("!!", c.id, m_errors.back());
        }
        Log("--", c.id, "closed by the sender");
        Close(c);
        return;
    }
    SenderFrame frame;
    std::string error;
    for (;;) {
        CommandParser::Status s = c.parser.Next(&frame, &error);
        if (s == CommandParser::Status::kNeedMore) {
            return;
        }
        // A protocol error is recorded and ends the connection; the frames before it were already
        // handled.
        if (s == CommandParser::Status::kError) {
            m_errors.push_back("connection " + std::to_string(c.id) + ": " + error);
            Log("!!", c.id, "PROTOCOL ERROR: " + error);
            Close(c);
            return;
        }
        HandleFrame(c, frame);
        if (c.fd < 0) {
            return;
        }
    }
}

// A partial send erases only what was sent, and EAGAIN leaves the rest for a later pass. Once the
// queue is empty, closeAfterWrite closes the connection, so a scripted half frame or disconnect
// reaches the sender before the close.
void CommandReceiver::Flush(Connection& c) {
    while (!c.out.empty()) {
        ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.erase(c.out.begin(), c.out.begin() + n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        }
        Log("--", c.id, "send failed: " + std::string(std::strerror(errno)));
        Close(c);
        return;
    }
    if (c.closeAfterWrite) {
        Log("--", c.id, "closing");
        Close(c);
    }
}

// The entry stays in the list with fd -1 until Run removes it; the notify wakes any waiter on open
// connections.
void CommandReceiver::Close(Connection& c) {
    if (c.fd >= 0) {
        ::close(c.fd);
        c.fd = -1;
    }
    m_changed.notify_all();
}

// The last open entry is the most recently accepted or adopted connection still open, and all the
// public send calls write to it.
CommandReceiver::Connection* CommandReceiver::Newest() {
    for (auto it = m_connections.rbegin(); it != m_connections.rend(); ++it) {
        if (it->fd >= 0) {
            return &*it;
        }
    }
    return nullptr;
}

CommandReceiver::Connection* CommandReceiver::ById(int id) {
    for (Connection& c : m_connections) {
        if (c.id == id && c.fd >= 0) {
            return &c;
        }
    }
    return nullptr;
}

void CommandReceiver::HandleFrame(Connection& c, SenderFrame& frame) {
    Log("<==", c.id, Describe(frame));
    // The first keep-alive on a connection that is not yet handshaken is the handshake itself,
    // answered according to the configured mode. Split sends 5 bytes now and the rest 40 ms later
    // as a raw delayed reply whose answer code goes unused. Silent sends nothing but still marks
    // the connection handshaken. Later keep-alives count as rocks and are echoed only when
    // answering is on and the mode is not silent.
    if (frame.kind == SenderFrame::Kind::kKeepAlive) {
        std::vector<uint8_t> roll;
        Append(roll, wire::kAlivePrefix);
        Append(roll, wire::kRoll);
        if (!c.handshaken) {
            c.handshaken = true;
            switch (m_config.handshake) {
                case HandshakeMode::kNormal:
                    c.out.insert(c.out.end(), roll.begin(), roll.end());
                    break;
                case HandshakeMode::kSplit:
                    c.out.insert(c.out.end(), roll.begin(), roll.begin() + 5);
                    m_delayed.push_back(
                        {Clock::now() + std::chrono::milliseconds(kSplitHandshakeDelayMs), c.id,
                         Reply::Raw(std::vector<uint8_t>(roll.begin() + 5, roll.end())), 0});
                    break;
                case HandshakeMode::kWrong:
                    Append(c.out, "vrpaliveRALL");
                    break;
                case HandshakeMode::kSilent:
                    break;
            }
            return;
        }
        ++m_rocks;
        if (m_config.answerKeepAlive && m_config.handshake != HandshakeMode::kSilent) {
            c.out.insert(c.out.end(), roll.begin(), roll.end());
        }
        return;
    }
    // Any other frame before the handshake is a protocol error and closes the connection.
    if (!c.handshaken) {
        m_errors.push_back("connection " + std::to_string(c.id) + ": frame before the handshake");
        Log("!!", c.id, "PROTOCOL ERROR: frame before the handshake");
        Close(c);
        return;
    }
    // Every frame after the handshake is recorded, events too; only requests get a reply.
    m_frames.push_back({c.id, frame, Clock::now()});
    if (frame.kind == SenderFrame::Kind::kRequest) {
        HandleRequest(c, frame);
    }
}

void CommandReceiver::HandleRequest(Connection& c, const SenderFrame& frame) {
    Reply reply;
    // A queued reply for the code is used once and takes precedence, then a standing reply set by
    // SetReply, then Reply::Later(0).
    if (auto q = m_queued.find(frame.code); q != m_queued.end() && !q->second.empty()) {
        reply = std::move(q->second.front());
        q->second.pop_front();
    } else if (auto r = m_replies.find(frame.code); r != m_replies.end()) {
        reply = r->second;
    } else {
        reply = Reply::Later(0);
    }
    // A default reply is turned into DefaultAnswer's bytes, keeping its delay; when DefaultAnswer
    // clears `answer` nothing is sent.
    if (reply.kind == Reply::Kind::kDefault) {
        bool answer = true;
        reply = Reply::Answer(DefaultAnswer(frame, &answer), reply.delayMs);
        if (!answer) {
            reply = Reply::None();
        }
    }
    // Request 0x10 is answered with 0x11; as a uint8_t, 0xFF gives 0.
    const uint8_t answerCode = static_cast<uint8_t>(frame.code + 1);
    if (reply.delayMs > 0) {
        // The reply is stored with the connection's id, not a reference, since the connection may
        // be closed and erased before the reply falls due.
        m_delayed.push_back(
            {Clock::now() + std::chrono::milliseconds(reply.delayMs), c.id, reply, answerCode});
        return;
    }
    Apply(c, reply, answerCode);
}

// Only queues bytes or marks the connection to close; Flush sends them at the end of the pass.
void CommandReceiver::Apply(Connection& c, const Reply& reply, uint8_t answerCode) {
    switch (reply.kind) {
        case Reply::Kind::kAnswer: {
            std::vector<uint8_t> f = Frame(answerCode, reply.bytes);
            char text[48];
            std::snprintf(text, sizeof text, "answer 0x%02X len=%zu", answerCode,
                          reply.bytes.size());
            Log("==>", c.id, text);
            c.out.insert(c.out.end(), f.begin(), f.end());
            break;
        }
        case Reply::Kind::kNoAnswer:
            Log("--", c.id, "no answer (scripted)");
            break;
        case Reply::Kind::kDisconnect:
            Log("--", c.id, "disconnect (scripted)");
            c.closeAfterWrite = true;
            break;
        case Reply::Kind::kRaw:
            Log("==>", c.id, "raw bytes len=" + std::to_string(reply.bytes.size()));
            c.out.insert(c.out.end(), reply.bytes.begin(), reply.bytes.end());
            break;
        case Reply::Kind::kHalfThenClose:
            Log("==>", c.id, "half a frame, then close (scripted)");
            // The first half by integer division: 9 bytes send 4.
            c.out.insert(c.out.end(), reply.bytes.begin(),
                         reply.bytes.begin() + static_cast<long>(reply.bytes.size() / 2));
            c.closeAfterWrite = true;
            break;
        case Reply::Kind::kDefault:
            break;  // made an answer when the request came
    }
}

// Reads payload offsets directly (bytes 52 to 59 for a login, 32 on for a change of value, the
// first 9 for a forwarded message), so those requests must bring at least that much payload.
std::vector<uint8_t> CommandReceiver::DefaultAnswer(const SenderFrame& frame, bool* answer) {
    const std::vector<uint8_t>& p = frame.payload;
    switch (frame.code) {
        case wire::kGetDeviceCap:
            return m_config.capabilities.Encode();
        case wire::kGetDeviceStatus:
            return {0, 0};
        case wire::kLogin:
        case wire::kLoginEx:
            if (m_config.busy) {
                *answer = false;
                return {};
            }
            // 1 when the 8-byte code field matches the configured login code, else 0; a busy
            // receiver sends nothing.
            return {static_cast<uint8_t>(FieldText(p, 52, 8) == m_config.loginCode ? 1 : 0)};
        case wire::kSupervisorLogin:
            return {static_cast<uint8_t>(FieldText(p, 0, 20) == m_config.loginCode ? 1 : 0)};
        case wire::kConnectToDeviceThruIP: {
            // A copy of the configured record, sent with the configured protocol version.
            ReceiverAnnouncement record = m_config.record;
            record.protocolVersion = m_config.protocolVersion;
            const AnnouncementBytes bytes = record.Encode();
            return std::vector<uint8_t>(bytes.begin(), bytes.end());
        }
        case wire::kChangeValue:
            // The key is the first 32 bytes, zero padding included, and the rest is the value. A
            // get looks up its whole payload as the key, so it finds a value only when that
            // payload is the same 32 bytes; otherwise it gets 32 zeros.
            m_values[std::string(p.begin(), p.begin() + 32)] =
                std::vector<uint8_t>(p.begin() + 32, p.end());
            return {1};
        case wire::kGetValue: {
            auto it = m_values.find(std::string(p.begin(), p.end()));
            return it != m_values.end() ? it->second : std::vector<uint8_t>(32, 0);
        }
        case wire::kTestPort:
            return {0, 1};
        case wire::kGetVideoPos:
        case wire::kGetVideoDuration: {
            std::vector<uint8_t> a(4, 0);
            if (frame.code == wire::kGetVideoDuration) {
                // The position is 4 zero bytes and the duration 20.
                a.resize(20, 0);
            }
            return a;
        }
        case wire::kGetKey:
            return {0x11, 0x22, 0x33, 0x44};
        case wire::kGetSenderCount:
            return {0, 0, 0, 1};
        case wire::kSetFrameBuffer: {
            std::vector<uint8_t> a = p;
            // The request is echoed back with byte 6 cleared.
            a[6] = 0;  // accepted as asked
            return a;
        }
        case wire::kForwardMessage: {
            const uint32_t id = platform::GetU32BE(p.data());
            // The answer is asked for before the byte at offset 8 is checked; when that byte is 1,
            // no frame goes back.
            const std::optional<std::string> text =
                m_apClient.Answer(id, std::string(p.begin() + 32, p.end()));
            if (p[8] == 1) {
                *answer = false;
                return {};
            }
            // A 16-byte head with the reply's size, then the reply.
            std::vector<uint8_t> a(16, 0);
            // Without a text the head is 16 zero bytes, so a size of 0.
            if (text) {
                platform::PutU32BE(a.data(), static_cast<uint32_t>(text->size()));
                a.insert(a.end(), text->begin(), text->end());
            }
            return a;
        }
        default:
            // Every other code gets the single byte 1.
            return {1};
    }
}

// ---------------------------------------------------------------------------
// public operations

void CommandReceiver::SetReply(uint8_t code, Reply reply) {
    std::lock_guard<std::mutex> g(m_lock);
    // Applies to every later request with this code until replaced; queued replies still go first.
    m_replies[code] = std::move(reply);
}

void CommandReceiver::QueueReply(uint8_t code, Reply reply) {
    std::lock_guard<std::mutex> g(m_lock);
    // Queued replies for a code are used one per request, in the order they were added.
    m_queued[code].push_back(std::move(reply));
}

void CommandReceiver::SetAnswerKeepAlive(bool on) {
    std::lock_guard<std::mutex> g(m_lock);
    m_config.answerKeepAlive = on;
}

bool CommandReceiver::SendEvent(uint8_t code, const std::vector<uint8_t>& payload) {
    return FloodEvents(code, payload, 1);
}

// Queues `count` copies of one frame on the newest open connection, reserving once for all of
// them; false when no connection is open. The bytes go out in later passes, over several if the
// socket buffer fills.
bool CommandReceiver::FloodEvents(uint8_t code, const std::vector<uint8_t>& payload, size_t count) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        Connection* c = Newest();
        if (!c) {
            return false;
        }
        const std::vector<uint8_t> f = Frame(code, payload);
        c->out.reserve(c->out.size() + f.size() * count);
        for (size_t i = 0; i < count; ++i) {
            c->out.insert(c->out.end(), f.begin(), f.end());
        }
        char text[64];
        std::snprintf(text, sizeof text, "event 0x%02X len=%zu x%zu", code, payload.size(), count);
        Log("==>", c->id, text);
    }
    Wake();
    return true;
}

// Each payload becomes its own frame, queued in the given order.
bool CommandReceiver::SendEvents(uint8_t code, const std::vector<std::vector<uint8_t>>& payloads) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        Connection* c = Newest();
        if (!c) {
            return false;
        }
        for (const std::vector<uint8_t>& payload : payloads) {
            const std::vector<uint8_t> f = Frame(code, payload);
            c->out.insert(c->out.end(), f.begin(), f.end());
        }
        char text[64];
        std::snprintf(text, sizeof text, "event 0x%02X x%zu", code, payloads.size());
        Log("==>", c->id, text);
    }
    Wake();
    return true;
}

bool CommandReceiver::SendRaw(const std::vector<uint8_t>& bytes) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        Connection* c = Newest();
        if (!c) {
            return false;
        }
        c->out.insert(c->out.end(), bytes.begin(), bytes.end());
        Log("==>", c->id, "raw bytes len=" + std::to_string(bytes.size()));
    }
    Wake();
    return true;
}

// Closes at once; output still queued on the connection is dropped with it.
void CommandReceiver::CloseClient() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (Connection* c = Newest()) {
            Log("--", c->id, "closed by the receiver");
            Close(*c);
        }
    }
    Wake();
}

std::vector<ReceivedFrame> CommandReceiver::Frames() {
    std::lock_guard<std::mutex> g(m_lock);
    // Returns a copy, so the caller can read it while the thread keeps recording.
    return m_frames;
}

void CommandReceiver::ClearFrames() {
    std::lock_guard<std::mutex> g(m_lock);
    m_frames.clear();
}

std::vector<SenderFrame> CommandReceiver::FramesWithCode(uint8_t code) {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<SenderFrame> out;
    for (const ReceivedFrame& f : m_frames) {
        if (f.frame.code == code) {
            out.push_back(f.frame);
        }
    }
    return out;
}

template <typename Pred>
bool CommandReceiver::WaitFor(Pred pred, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate runs under m_lock and is checked again on every notify, which comes after each
    // pass and each close; the result is false only when the time ran out and the predicate was
    // still false.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

bool CommandReceiver::WaitForFrames(size_t count, int timeoutMs) {
    return WaitFor([&] { return m_frames.size() >= count; }, timeoutMs);
}

size_t CommandReceiver::RockCount() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_rocks;
}

bool CommandReceiver::WaitForRocks(size_t count, int timeoutMs) {
    return WaitFor([&] { return m_rocks >= count; }, timeoutMs);
}

size_t CommandReceiver::Connections() {
    std::lock_guard<std::mutex> g(m_lock);
    // Counts every connection ever accepted or adopted, closed ones included.
    return static_cast<size_t>(m_accepted);
}

size_t CommandReceiver::OpenConnections() {
    std::lock_guard<std::mutex> g(m_lock);
    return static_cast<size_t>(std::count_if(m_connections.begin(), m_connections.end(),
                                             [](const Connection& c) { return c.fd >= 0; }));
}

bool CommandReceiver::WaitForConnections(size_t count, int timeoutMs) {
    return WaitFor([&] { return static_cast<size_t>(m_accepted) >= count; }, timeoutMs);
}

bool CommandReceiver::WaitForNoOpenConnection(int timeoutMs) {
    return WaitFor(
        [&] {
            return std::none_of(m_connections.begin(), m_connections.end(),
                                [](const Connection& c) { return c.fd >= 0; });
        },
        timeoutMs);
}

// A pass already under way may have polled before this call, so waiting for two passes ensures one
// whole pass began after it and handled everything queued before. It gives up after 5 s and
// returns early once the receiver is stopping.
void CommandReceiver::Settle() {
    uint64_t target;
    {
        std::lock_guard<std::mutex> g(m_lock);
        target = m_loops + 2;
    }
    Wake();
    WaitFor([&] { return m_loops >= target || m_stop; }, 5000);
}

std::vector<std::string> CommandReceiver::Errors() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_errors;
}

}  // namespace receiver_sim
