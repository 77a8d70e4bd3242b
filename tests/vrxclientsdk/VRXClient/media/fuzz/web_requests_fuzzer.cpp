// Fuzz target: the requests that receivers and players send to the local
// web server and to the screen-stream helper.
//
// The first 8 bytes of the input (little-endian) are the size of the file
// asked for; the rest is what arrived on the connection. The web server's
// request head is the part before the first blank line, read and answered
// as the server does; the same bytes also go to the Range rules as a header
// value and to the screen-stream helper's request rules.
//
// Besides "no crash": a parsed head written back as a request parses to the
// same head; a resolved range lies inside the file, and written back as a
// header resolves to itself; only the published path finds the file; the
// helper's verdict agrees with the request's blank line, method and play
// switch (the bytes after the blank line count for nothing), and the bytes
// seen so far never change a verdict once it is made.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/FuzzSupport.h"
#include "vrxclientsdk/VRXClient/media/harnwick/ByteRange.h"
#include "vrxclientsdk/VRXClient/media/harnwick/FileTable.h"
#include "vrxclientsdk/VRXClient/media/harnwick/HttpRequestHead.h"
#include "vrxclientsdk/VRXClient/media/k7rm/MmshRequest.h"

namespace {

using fuzzsupport::Check;

// One published file, as the web server holds them.
struct Published {
    FileTable table;
    std::string url;
    Published() {
        char path[] = "/tmp/pemu-web-requests-XXXXXX";
        const int fd = ::mkstemp(path);
        Check(fd >= 0);
        ::close(fd);
        url = table.Add(path).value_or("");
        ::unlink(path);  // the table keeps the name; nothing is read
        Check(!url.empty());
    }
};

std::string PercentEncoded(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            out += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return out;
}

// The head a client would send for `request`.
std::string Written(const HttpRequestHead& request) {
    std::string head = request.method + " " + PercentEncoded(request.path) + " HTTP/1.1\r\n";
    if (!request.range.empty()) {
        head += "Range: " + request.range + "\r\n";
    }
    head += request.keepAlive ? "Connection: keep-alive" : "Connection: close";
    return head;
}

bool Same(const HttpRequestHead& a, const HttpRequestHead& b) {
    return a.method == b.method && a.path == b.path && a.range == b.range &&
           a.keepAlive == b.keepAlive;
}

void CheckRange(std::string_view header, uint64_t size) {
    const ByteRange range = ResolveByteRange(header, size);
    switch (range.kind) {
        case ByteRange::Kind::kWhole:
            Check(range.first == 0 && range.length == size);
            break;
        case ByteRange::Kind::kUnsatisfiable:
            Check(range.length == 0);
            break;
        case ByteRange::Kind::kPartial: {
            Check(range.length > 0 && range.first < size && range.length <= size - range.first);
            const std::string again = "bytes=" + std::to_string(range.first) + "-" +
                                      std::to_string(range.first + range.length - 1);
            const ByteRange back = ResolveByteRange(again, size);
            Check(back.kind == range.kind && back.first == range.first &&
                  back.length == range.length);
            break;
        }
    }
}

void WebServer(std::string_view received, uint64_t size) {
    static Published published;
    const size_t end = received.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        return;  // the server waits for more, up to its limit
    }
    const std::optional<HttpRequestHead> request = ParseHttpRequestHead(received.substr(0, end));
    if (!request) {
        return;  // 400
    }
    Check(!request->method.empty() && request->method.find(' ') == std::string::npos);
    Check(!request->path.empty() && request->path.front() == '/');
    const std::optional<HttpRequestHead> again = ParseHttpRequestHead(Written(*request));
    Check(again && Same(*again, *request));
    Check(published.table.Find(request->path).has_value() == (request->path == published.url));
    CheckRange(request->range, size);
}

void StreamHelper(std::string_view received) {
    const MmshRequest verdict = ClassifyMmshRequest(received);
    // The request is the bytes up to its blank line, within the limit.
    const size_t blank = received.find("\r\n\r\n");
    const bool whole = blank != std::string_view::npos && blank + 4 <= kMaxMmshRequestBytes;
    const std::string_view request = received.substr(0, whole ? blank + 4 : 0);
    switch (verdict) {
        case MmshRequest::kIncomplete:
            Check(blank == std::string_view::npos && received.size() <= kMaxMmshRequestBytes);
            break;
        case MmshRequest::kTooLarge:
            Check(!whole && received.size() > kMaxMmshRequestBytes);
            break;
        case MmshRequest::kNotGet:
            Check(whole && request.substr(0, 4) != "GET ");
            break;
        case MmshRequest::kDescribe:
        case MmshRequest::kPlay: {
            Check(whole && request.substr(0, 4) == "GET ");
            std::string lower(request);
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            Check((lower.find("xplaystrm=1") != std::string::npos) ==
                  (verdict == MmshRequest::kPlay));
            break;
        }
    }
    // The server judges the bytes after every read: a verdict made on a part
    // of them is the verdict on all of them.
    for (size_t cut = 0; cut < received.size(); cut += 1 + cut / 2) {
        const MmshRequest early = ClassifyMmshRequest(received.substr(0, cut));
        if (early != MmshRequest::kIncomplete) {
            Check(early == verdict);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) {
        return 0;
    }
    uint64_t fileSize = 0;
    for (int i = 7; i >= 0; --i) {
        fileSize = fileSize << 8 | data[i];
    }
    const std::string_view received(reinterpret_cast<const char*>(data + 8), size - 8);
    WebServer(received, fileSize);
    CheckRange(received, fileSize);
    StreamHelper(received);
    return 0;
}
