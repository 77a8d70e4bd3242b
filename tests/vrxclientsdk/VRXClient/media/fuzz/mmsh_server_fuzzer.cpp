// Fuzz target: the screen-stream helper's server, with players on socket
// pairs that it serves as connections it accepted.
//
// The input's first 4 bytes set the limits (connections, players, queue per
// player, all queues). Then each byte is a step: its low 3 bits the action,
// the rest the player's slot (of kSlots):
//   0 connect          1 send the next n bytes (n: the byte after)
//   2 stop sending     3 close
//   4 read             5 broadcast a packet of 37 * n bytes (n: the byte after)
//   6 one poll round   7 settle: poll and read until nothing moves
// At the end every player reads, then closes.
//
// Besides "no crash", what each player received is checked against what it
// sent: nothing before its request is whole (at its blank line, within
// 8 KiB), nothing at all for a longer one; a request that is no GET gets the
// 405 answer, a description the 200 head and the header chunk and then the
// end; a player the same and then every packet broadcast since its request,
// each in a data chunk with the next sequence number and exactly its bytes,
// none missing at its tail while it stays (503 when the players are full);
// every 200 answer its own client id. Once settled: the connections the
// server holds are exactly the ones still open on both sides (a slot is
// freed when its connection ends), within the limits, the players within
// theirs, and the queues within theirs after every broadcast.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/FuzzSupport.h"
#include "vrxclientsdk/VRXClient/media/k7rm/MmshChunk.h"
#include "vrxclientsdk/VRXClient/media/k7rm/MmshRequest.h"
#include "vrxclientsdk/VRXClient/media/k7rm/MmshServer.h"

namespace {

using fuzzsupport::Check;

constexpr size_t kSlots = 6;
constexpr size_t kNone = static_cast<size_t>(-1);
constexpr int kMaxSettleRounds = 10000;
// More than any answer but a player's stream takes (head and header chunk).
constexpr size_t kAnswerBound = 512;
const std::string kHeader = "ASF-HEADER-OF-THE-SCREEN-STREAM";
const std::string k405 = "HTTP/1.0 405 Method Not Allowed\r\nConnection: close\r\n\r\n";
const std::string k503 = "HTTP/1.0 503 Service Unavailable\r\nConnection: close\r\n\r\n";
const std::string kOkStart =
    "HTTP/1.0 200 OK\r\n"
    "Content-Type: application/x-mms-framed\r\n"
    "Pragma: no-cache\r\n"
    "Cache-Control: no-cache\r\n"
    "Pragma: client-id=";
const std::string kOkEnd =
    "\r\n"
    "Pragma: features=\"broadcast\"\r\n"
    "Connection: close\r\n\r\n";

std::string Chunk(uint16_t type, uint32_t sequence, uint16_t flags, std::string_view payload) {
    std::string out;
    AppendMmshChunk(out, type, sequence, flags, payload);
    return out;
}

bool MentionsIgnoringCase(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

// The most the server may hold in its queues: for players, and for others.
struct QueueBound {
    size_t players = 0;
    size_t others = 0;
};

struct Player {
    int fd = -1;  // -1: the slot is free
    std::string sent;
    std::string got;
    bool refused = false;             // closed by the server at once
    bool stopped = false;             // sends no more
    bool ended = false;               // the server closed its side
    bool playing = false;             // got the 200 answer to a play request
    size_t packetsAtRequest = kNone;  // broadcasts before its request was whole
    size_t packetsAtAnswer = kNone;   // broadcasts before its answer was seen whole
};

class Rig {
public:
    explicit Rig(const MmshServer::Limits& limits) : m_limits(limits), m_server(kHeader) {
        m_server.SetLimits(limits);
    }
    ~Rig() {
        for (Player& p : m_players) {
            if (p.fd >= 0) {
                ::close(p.fd);
            }
        }
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void Connect(Player& p) {
        if (p.fd >= 0) {
            return;
        }
        int pair[2];
        Check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) == 0);
        // A small send buffer on the server's side, so that players that do
        // not read fill their queues.
        const int bytes = 4096;
        ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
        const size_t before = m_server.ClientCount();
        m_server.Adopt(pair[1]);
        p = Player{};
        p.fd = pair[0];
        p.refused = before >= m_limits.maxConnections;
        Check(m_server.ClientCount() == before + (p.refused ? 0 : 1));
    }

    void Send(Player& p, std::string_view bytes) {
        if (p.fd < 0 || p.stopped || bytes.empty()) {
            return;
        }
        const ssize_t n = ::send(p.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            Check(errno == EPIPE || errno == ECONNRESET || errno == EAGAIN);
            return;
        }
        p.sent.append(bytes.substr(0, static_cast<size_t>(n)));
        if (p.packetsAtRequest == kNone && p.sent.find("\r\n\r\n") != std::string::npos) {
            p.packetsAtRequest = m_packets.size();
        }
    }

    void Stop(Player& p) {
        if (p.fd >= 0 && !p.stopped) {
            ::shutdown(p.fd, SHUT_WR);
            p.stopped = true;
        }
    }

    void Close(Player& p) {
        if (p.fd >= 0) {
            Judge(p, false);
            AddQueueBound(p, m_closedBound);
            ::close(p.fd);
            p = Player{};
        }
    }

    // Whether anything arrived.
    bool Read(Player& p) {
        bool moved = false;
        while (p.fd >= 0 && !p.ended) {
            char block[4096];
            const ssize_t n = ::recv(p.fd, block, sizeof block, MSG_DONTWAIT);
            if (n > 0) {
                p.got.append(block, static_cast<size_t>(n));
            } else if (n == 0 || errno == ECONNRESET) {
                p.ended = true;  // a reset: it closed with bytes of ours unread
            } else {
                Check(errno == EAGAIN);
                break;
            }
            moved = true;
        }
        return moved;
    }

    void Broadcast(size_t size) {
        std::string packet(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            packet[i] = static_cast<char>(m_packets.size() * 31 + i);
        }
        m_server.Broadcast(packet);
        m_packets.push_back(std::move(packet));
        // Each player's queue within its limit, all of them within theirs;
        // an answer to anything else is small. The server may still hold the
        // connections closed since the last settle (it reads what they sent
        // before their end).
        QueueBound bound = m_closedBound;
        for (const Player& p : m_players) {
            if (p.fd >= 0) {
                AddQueueBound(p, bound);
            }
        }
        Check(m_server.QueuedBytes() <=
              std::min(m_limits.maxTotalQueuedBytes, bound.players) + bound.others);
    }

    // Whether any descriptor was ready.
    bool Round() {
        std::vector<pollfd> fds;
        m_server.AppendPollFds(fds);
        Check(fds.size() == 1 + m_server.ClientCount());
        int ready = 0;
        while ((ready = ::poll(fds.data(), fds.size(), 0)) < 0) {
            Check(errno == EINTR);  // the fuzzer's own timer
        }
        m_server.OnPoll(fds, 0);
        Check(m_server.ClientCount() <= m_limits.maxConnections);
        return ready > 0;
    }

    void Settle() {
        int rounds = 0;
        for (bool moved = true; moved; ++rounds) {
            Check(rounds < kMaxSettleRounds);
            moved = Round();
            for (Player& p : m_players) {
                moved = Read(p) || moved;
            }
        }
        size_t open = 0;
        size_t playing = 0;
        for (Player& p : m_players) {
            if (p.fd < 0) {
                continue;
            }
            Judge(p, true);
            if (!p.ended) {
                open += 1;
                playing += p.playing ? 1 : 0;
            }
        }
        Check(m_server.ClientCount() == open);
        m_closedBound = QueueBound{};
        Check(playing <= m_limits.maxPlayers);
    }

    Player& Slot(size_t i) { return m_players[i % kSlots]; }
    std::array<Player, kSlots>& Players() { return m_players; }
    size_t Connections() const { return m_server.ClientCount(); }

private:
    // The request up to its blank line, empty while it is not whole or when
    // it is too long.
    static std::string_view Request(const Player& p) {
        const size_t blank = p.sent.find("\r\n\r\n");
        if (blank == std::string::npos || blank + 4 > kMaxMmshRequestBytes) {
            return {};
        }
        return std::string_view(p.sent).substr(0, blank + 4);
    }

    static bool AsksToPlay(const Player& p) {
        const std::string_view request = Request(p);
        return request.substr(0, 4) == "GET " && MentionsIgnoringCase(request, "xPlayStrm=1");
    }

    // Adds the most the server may hold for `p` to `bound`.
    void AddQueueBound(const Player& p, QueueBound& bound) const {
        if (p.refused || Request(p).empty()) {
            return;
        }
        if (AsksToPlay(p)) {
            bound.players += std::max(m_limits.maxQueuedBytes, kAnswerBound);
        }
        bound.others += kAnswerBound;  // a refusal, or an answer to anything but play
    }

    // Checks what `p` received against what it sent. `settled`: everything
    // the server had for it has arrived.
    void Judge(Player& p, bool settled) {
        const std::string& got = p.got;
        const std::string_view request = Request(p);
        if (p.refused || request.empty()) {
            Check(got.empty());
            if (settled) {
                // Closed when refused, when it stopped sending, or when its
                // request got too long.
                Check(p.ended == (p.refused || p.stopped || p.sent.size() > kMaxMmshRequestBytes));
            }
            return;
        }
        if (request.substr(0, 4) != "GET ") {
            Whole(p, k405, settled);
            return;
        }
        const bool play = AsksToPlay(p);
        if (play && got.size() > 9 && got[9] == '5') {
            Whole(p, k503, settled);
            return;
        }
        if (play && m_limits.maxPlayers == 0) {
            Whole(p, k503, settled);
            return;
        }
        size_t at = 0;
        // Whether `text` follows, whole; a part of it only at the end.
        const auto follows = [&](std::string_view text) {
            const size_t n = std::min(text.size(), got.size() - at);
            Check(got.compare(at, n, text.substr(0, n)) == 0);
            at += n;
            return n == text.size();
        };
        // Cut short: only while bytes may still come, or for a player the
        // server dropped.
        const auto cut = [&] { Check(!settled || (play && p.ended)); };
        if (!follows(kOkStart)) {
            return cut();
        }
        const size_t digits = got.find_first_not_of("0123456789", at);
        if (digits == std::string::npos) {
            return cut();
        }
        Check(digits > at && digits - at < 10 && got[at] != '0');
        const std::string id = got.substr(at, digits - at);
        at = digits;
        if (!follows(kOkEnd) || !follows(Chunk(kMmshHeaderChunk, 0, kMmshHeaderFlags, kHeader))) {
            return cut();
        }
        if (p.packetsAtAnswer == kNone) {
            Check(m_ids.insert(id).second);
            p.packetsAtAnswer = m_packets.size();
            p.playing = play;
        }
        if (!play) {
            Check(at == got.size() && (!settled || p.ended));
            return;
        }
        size_t first = kNone;
        size_t next = kNone;
        while (at < got.size()) {
            if (got.size() - at < 12) {
                return cut();
            }
            const auto u16 = [&](size_t i) {
                return static_cast<unsigned>(static_cast<unsigned char>(got[at + i]) |
                                             static_cast<unsigned char>(got[at + i + 1]) << 8);
            };
            const size_t sequence = u16(4) | static_cast<size_t>(u16(6)) << 16;
            Check(u16(0) == kMmshDataChunk && u16(8) == 0 && u16(2) == u16(10));
            Check(sequence < m_packets.size() && u16(2) == m_packets[sequence].size() + 8);
            if (first == kNone) {
                // Only packets broadcast once it asked.
                Check(sequence >= p.packetsAtRequest);
                first = sequence;
            } else {
                Check(sequence == next);
            }
            next = sequence + 1;
            if (!follows(Chunk(kMmshDataChunk, static_cast<uint32_t>(sequence), 0,
                               m_packets[sequence]))) {
                return cut();
            }
        }
        if (settled && !p.ended && m_packets.size() > p.packetsAtAnswer) {
            // A player that stays misses nothing since it was one.
            Check(first != kNone && first <= p.packetsAtAnswer && next == m_packets.size());
        }
    }

    // `got` is `text`, or a part of it while more may come; then the end.
    void Whole(const Player& p, const std::string& text, bool settled) {
        Check(text.compare(0, p.got.size(), p.got) == 0 && p.got.size() <= text.size());
        if (settled) {
            Check(p.got == text && p.ended);
        }
    }

    const MmshServer::Limits m_limits;
    MmshServer m_server;
    std::array<Player, kSlots> m_players;
    std::vector<std::string> m_packets;
    std::set<std::string> m_ids;
    QueueBound m_closedBound;  // of the players closed since the last settle
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    MmshServer::Limits limits;
    limits.requestMs = 3600 * 1000;  // never within an input: no clock in the verdicts
    limits.maxConnections = 1 + data[0] % kSlots;
    limits.maxPlayers = data[1] % 4;
    limits.maxQueuedBytes = 512 * (1 + data[2] % 16);
    limits.maxTotalQueuedBytes = 1024 * (1 + data[3] % 16);
    Rig rig(limits);
    const uint8_t* end = data + size;
    const auto next = [&]() -> size_t { return data < end ? *data++ : 0; };
    data += 4;
    while (data < end) {
        const uint8_t step = *data++;
        Player& p = rig.Slot(step >> 3);
        switch (step & 7) {
            case 0:
                rig.Connect(p);
                break;
            case 1: {
                const size_t wanted = next();  // before what is left is measured
                const size_t n = std::min<size_t>(wanted, static_cast<size_t>(end - data));
                rig.Send(p, std::string_view(reinterpret_cast<const char*>(data), n));
                data += n;
                break;
            }
            case 2:
                rig.Stop(p);
                break;
            case 3:
                rig.Close(p);
                break;
            case 4:
                rig.Read(p);
                break;
            case 5:
                rig.Broadcast(37 * next());
                break;
            case 6:
                rig.Round();
                break;
            default:
                rig.Settle();
                break;
        }
    }
    rig.Settle();
    for (Player& p : rig.Players()) {
        rig.Close(p);
    }
    rig.Settle();
    Check(rig.Connections() == 0);
    return 0;
}
