// Fuzz target: one connection to the local web server, served by the
// server's own connection loop over a socket pair.
//
// The input is what a receiver sends on the connection, all of it, before it
// stops sending; "{clip}" and "{empty}" in it stand for the URL paths of the
// two published files (their keys are random). The server answers until the
// connection ends; only the first kMaxHeads request heads are sent, so that
// every answer fits the socket's buffer and the loop never waits.
//
// Besides "no crash", the answers are checked byte for byte against the
// requests: one answer per whole request head of at most 16 KiB, in order,
// nothing for a longer one or for bytes without a blank line; the status line
// and the headers the request calls for; Content-Length is the body's size,
// Content-Range names the bytes sent, and the body is the file's bytes of the
// range (none for HEAD); a connection that the answer says is to close is
// closed, and one that stays open is served on.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/FuzzSupport.h"
#include "vrxclientsdk/VRXClient/media/harnwick/ByteRange.h"
#include "vrxclientsdk/VRXClient/media/harnwick/FileTable.h"
#include "vrxclientsdk/VRXClient/media/harnwick/HttpFileServer.h"
#include "vrxclientsdk/VRXClient/media/harnwick/HttpRequestHead.h"
#include "vrxclientsdk/VRXClient/media/harnwick/PeerFilter.h"

namespace {

using fuzzsupport::Check;

constexpr size_t kMaxHeads = 16;
constexpr size_t kClipBytes = 1000;

struct File {
    std::string url;
    std::string bytes;
    std::string type;
};

// The two published files, written once for the whole run.
class Site {
public:
    Site() : m_peers([] { return std::vector<uint32_t>(); }) {
        char dir[] = "/tmp/pemu-web-server-XXXXXX";
        Check(::mkdtemp(dir) != nullptr);
        m_dir = dir;
        std::string clip(kClipBytes, '\0');
        for (size_t i = 0; i < clip.size(); ++i) {
            clip[i] = static_cast<char>(i * 7 + i / 256);
        }
        m_clip = Publish("clip.mp4", clip, "video/mp4");
        m_empty = Publish("empty", "", "application/octet-stream");
    }
    ~Site() {
        for (const char* name : {"clip.mp4", "empty"}) {
            ::unlink((m_dir + "/" + name).c_str());
        }
        ::rmdir(m_dir.c_str());
    }
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    const FileTable& Table() const { return m_table; }
    const PeerFilter& Peers() const { return m_peers; }
    const File& Clip() const { return m_clip; }
    const File& Empty() const { return m_empty; }
    const File* Find(const std::string& path) const {
        return path == m_clip.url ? &m_clip : path == m_empty.url ? &m_empty : nullptr;
    }

private:
    File Publish(const char* name, const std::string& bytes, const char* type) {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        File file{m_table.Add(path).value_or(""), bytes, type};
        Check(!file.url.empty());
        return file;
    }

    std::string m_dir;
    FileTable m_table;
    PeerFilter m_peers;
    File m_clip;
    File m_empty;
};

std::string Replaced(std::string text, std::string_view token, const std::string& with) {
    for (size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + with.size())) {
        text.replace(at, token.size(), with);
    }
    return text;
}

// The bytes of `received` up to the end of its kMaxHeads-th blank line.
std::string FirstHeads(const std::string& received) {
    size_t end = 0;
    for (size_t heads = 0; heads < kMaxHeads; ++heads) {
        const size_t blank = received.find("\r\n\r\n", end);
        if (blank == std::string::npos) {
            return received;
        }
        end = blank + 4;
    }
    return received.substr(0, end);
}

// Reads the answers off the client's side, one after another.
class Answers {
public:
    explicit Answers(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool AtEnd() const { return m_at == m_bytes.size(); }
    std::string_view Rest() { return Take(m_bytes.size() - m_at); }
    std::string_view Take(size_t n) {
        Check(m_bytes.size() - m_at >= n);
        const std::string_view taken = std::string_view(m_bytes).substr(m_at, n);
        m_at += n;
        return taken;
    }
    // The status line and the headers of the next answer: the headers each
    // once, as "Name: value".
    int Head(std::map<std::string, std::string>& headers) {
        const size_t end = m_bytes.find("\r\n\r\n", m_at);
        Check(end != std::string::npos);
        std::string_view head = std::string_view(m_bytes).substr(m_at, end + 2 - m_at);
        m_at = end + 4;
        size_t line = head.find("\r\n");
        const std::string_view status = head.substr(0, line);
        Check(status.size() > 13 && status.substr(0, 9) == "HTTP/1.1 " && status[12] == ' ');
        const int code = std::atoi(std::string(status.substr(9, 3)).c_str());
        static const std::map<int, std::string> kReasons = {
            {200, "OK"},        {206, "Partial Content"},    {400, "Bad Request"},
            {404, "Not Found"}, {405, "Method Not Allowed"}, {416, "Range Not Satisfiable"},
        };
        const auto reason = kReasons.find(code);
        Check(reason != kReasons.end() && status.substr(13) == reason->second);
        for (head.remove_prefix(line + 2); !head.empty(); head.remove_prefix(line + 2)) {
            line = head.find("\r\n");
            const std::string_view field = head.substr(0, line);
            const size_t colon = field.find(": ");
            Check(colon != std::string_view::npos);
            Check(headers.emplace(field.substr(0, colon), field.substr(colon + 2)).second);
        }
        return code;
    }

private:
    std::string m_bytes;
    size_t m_at = 0;
};

uint64_t Number(const std::string& text) {
    Check(!text.empty() && text.size() <= 19 &&
          text.find_first_not_of("0123456789") == std::string::npos);
    return std::stoull(text);
}

// Checks the answer to `request`; false when the connection is to close.
bool CheckAnswer(const Site& site, const HttpRequestHead& request, Answers& answers) {
    std::map<std::string, std::string> headers;
    const int code = answers.Head(headers);
    const bool head = request.method == "HEAD";
    const File* file = site.Find(request.path);
    // Whatever else it says, the answer says whether the connection stays.
    const bool stays = request.keepAlive && (head || request.method == "GET");
    Check(headers["Connection"] == (stays ? "keep-alive" : "close"));
    const uint64_t length = Number(headers["Content-Length"]);
    size_t expectedHeaders = 2;
    if (!head && request.method != "GET") {
        Check(code == 405 && length == 0);
    } else if (file == nullptr) {
        Check(code == 404 && length == 0);
    } else {
        const ByteRange range = ResolveByteRange(request.range, file->bytes.size());
        Check(headers["Accept-Ranges"] == "bytes");
        expectedHeaders += 1;
        if (range.kind == ByteRange::Kind::kUnsatisfiable) {
            Check(code == 416 && length == 0);
            Check(headers["Content-Range"] == "bytes */" + std::to_string(file->bytes.size()));
            expectedHeaders += 1;
        } else {
            Check(headers["Content-Type"] == file->type);
            expectedHeaders += 1;
            uint64_t first = 0;
            uint64_t size = file->bytes.size();
            if (range.kind == ByteRange::Kind::kPartial) {
                Check(code == 206);
                // "bytes a-b/size": the bytes sent, inside the file.
                const std::string& value = headers["Content-Range"];
                const size_t dash = value.find('-');
                const size_t slash = value.find('/');
                Check(value.substr(0, 6) == "bytes " && dash != std::string::npos &&
                      slash != std::string::npos && dash < slash);
                first = Number(value.substr(6, dash - 6));
                const uint64_t last = Number(value.substr(dash + 1, slash - dash - 1));
                Check(Number(value.substr(slash + 1)) == file->bytes.size());
                Check(first <= last && last < file->bytes.size());
                size = last - first + 1;
                Check(first == range.first && size == range.length);
                expectedHeaders += 1;
            } else {
                Check(code == 200);
            }
            Check(length == size);
            if (!head) {
                Check(answers.Take(size) == std::string_view(file->bytes).substr(first, size));
            }
        }
    }
    Check(headers.size() == expectedHeaders);
    return stays;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Site site;
    std::string received(reinterpret_cast<const char*>(data), size);
    received = Replaced(received, "{clip}", site.Clip().url);
    received = Replaced(received, "{empty}", site.Empty().url);
    received = FirstHeads(received);

    int pair[2];
    Check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
    // What does not fit the socket's buffer is not sent.
    const ssize_t taken =
        ::send(pair[0], received.data(), received.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    received.resize(taken > 0 ? static_cast<size_t>(taken) : 0);
    ::shutdown(pair[0], SHUT_WR);
    {
        HttpFileServer server(site.Table(), site.Peers());
        server.ServeConnection(pair[1]);
    }
    std::string sent;
    char block[4096];
    for (;;) {
        const ssize_t n = ::recv(pair[0], block, sizeof block, MSG_DONTWAIT);
        // The server closed its side, never EAGAIN; a reset after all it
        // sent when it left bytes of ours unread.
        Check(n >= 0 || errno == ECONNRESET);
        if (n <= 0) {
            break;
        }
        sent.append(block, static_cast<size_t>(n));
    }
    ::close(pair[0]);

    // The requests, in order, against the answers.
    Answers answers(std::move(sent));
    size_t at = 0;
    for (;;) {
        const size_t blank = received.find("\r\n\r\n", at);
        if (blank == std::string::npos || blank - at > HttpFileServer::kMaxHeadBytes) {
            break;  // no whole head, or one too long: nothing is answered
        }
        const std::optional<HttpRequestHead> request =
            ParseHttpRequestHead(std::string_view(received).substr(at, blank - at));
        at = blank + 4;
        if (!request) {
            Check(answers.Rest() ==
                  "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        }
        if (!CheckAnswer(site, *request, answers)) {
            break;
        }
    }
    Check(answers.AtEnd());
    return 0;
}
