// HttpGet against real servers on loopback: a plain body, the byte cap
// whatever the server says of the body's length, redirects within their
// limit and to no other scheme, error statuses, a refused connection, and a
// server that stalls (ended by the transfer's own limit, made short here).
#include "app/features/http_get.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <string>

#include "tests/support/LoopbackPeer.h"

// Last: the resolver header it brings defines macros that other headers use
// as names.
#include "tests/app/features/http_test_server.h"

namespace {

using featuretest::HttpTestServer;
using pemuapp::HttpGet;
using pemuapp::HttpLimits;
using pemuapp::HttpResult;
using testsupport::LoopbackPeer;

constexpr size_t kCap = 1024;
constexpr HttpLimits kLimits{5000, 15000, kCap};

std::string Url(const LoopbackPeer& peer, const std::string& path = "/x") {
    return "http://127.0.0.1:" + std::to_string(peer.Port()) + path;
}

// Runs HttpGet against a peer that reads the request's head, answers with
// `answer` byte for byte and closes.
HttpResult GetAnswer(const std::string& answer, const HttpLimits& limits = kLimits) {
    LoopbackPeer peer;
    auto got = std::async(std::launch::async, [&] { return HttpGet(Url(peer), limits); });
    EXPECT_TRUE(peer.Accept());
    std::string head;
    while (!head.ends_with("\r\n\r\n")) {
        const std::string c = peer.Recv(1);
        if (c.empty()) {
            break;
        }
        head += c;
    }
    EXPECT_TRUE(head.starts_with("GET /x HTTP/1.1\r\n")) << head;
    peer.Send(answer);  // fails once the client has given up
    peer.CloseClient();
    return got.get();
}

std::string Chunked(const std::string& body) {
    std::string out;
    for (size_t at = 0; at < body.size(); at += 100) {
        const std::string part = body.substr(at, 100);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

void ExpectRefused(const HttpResult& got) {
    EXPECT_FALSE(got.ok);
    EXPECT_TRUE(got.body.empty());
    EXPECT_FALSE(got.error.empty());
}

TEST(HttpGetTest, ReturnsTheBodyOfAPlainAnswer) {
    HttpTestServer server;
    server.Routes().Get("/v.txt", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string("1.2.3\n\0tail", 11), "text/plain");
    });
    ASSERT_TRUE(server.Start());
    const HttpResult got = HttpGet(server.Base() + "/v.txt", kLimits);
    EXPECT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, std::string("1.2.3\n\0tail", 11));
    EXPECT_TRUE(got.error.empty());
}

// The cap holds whatever the head says of the body: announced, not
// announced (chunked, or up to the close), or announced wrongly. A body
// that would pass it is refused as too large; the body never holds more
// than the cap.
TEST(HttpGetTest, BodiesOverTheCapAreRefusedWhateverTheServerAnnounces) {
    const std::string atCap(kCap, 'a');
    const std::string overCap(kCap + 1, 'b');
    const std::string huge(kCap * 64, 'c');
    const struct {
        const char* name;
        std::string answer;
        bool tooLarge;  // else: a whole body of `size` bytes
        size_t size;
    } rows[] = {
        {"announced, at the cap", "HTTP/1.1 200 OK\r\nContent-Length: 1024\r\n\r\n" + atCap, false,
         kCap},
        {"announced, over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 1025\r\n\r\n" + overCap,
         true, 0},
        {"announced over the cap, little sent",
         "HTTP/1.1 200 OK\r\nContent-Length: 65536\r\n\r\nsmall", true, 0},
        {"up to the close, at the cap", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + atCap,
         false, kCap},
        {"up to the close, over the cap", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + huge,
         true, 0},
        {"chunked, over the cap",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(overCap), true, 0},
        {"chunked, at the cap",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(atCap), false, kCap},
        // The announced length ends the body: what follows is not read.
        {"announced short, more sent", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + huge,
         false, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HttpResult got = GetAnswer(row.answer);
        if (row.tooLarge) {
            ExpectRefused(got);
            EXPECT_EQ(got.error, "answer larger than allowed");
        } else {
            EXPECT_TRUE(got.ok) << got.error;
            EXPECT_EQ(got.body.size(), row.size);
        }
        EXPECT_LE(got.body.size(), kCap);
    }
}

// Answers that are not a whole body with status 200 give no body and say why.
TEST(HttpGetTest, ErrorStatusesAndCutBodiesGiveNoBody) {
    const struct {
        const char* name;
        std::string answer;
        long status;
        const char* error;  // a part of the error
    } rows[] = {
        {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\nfail", 500,
         "HTTP status 500"},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", 404,
         "HTTP status 404"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, "HTTP status 204"},
        {"cut before its end", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", 200, ""},
        {"no HTTP at all", "SSH-2.0-something\r\n\r\n", 0, ""},
        {"closed without an answer", "", 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HttpResult got = GetAnswer(row.answer);
        ExpectRefused(got);
        EXPECT_EQ(got.status, row.status);
        EXPECT_NE(got.error.find(row.error), std::string::npos) << got.error;
    }
}

// Redirects are followed up to three times, each to http or https only.
TEST(HttpGetTest, RedirectsAreFollowedWithinTheirLimit) {
    HttpTestServer other;
    other.Routes().Get("/far", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("from the other server", "text/plain");
    });
    ASSERT_TRUE(other.Start());
    HttpTestServer server;
    server.Routes().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const int left = std::stoi(req.matches[1]);
        if (left == 0) {
            res.set_content("arrived", "text/plain");
        } else {
            res.set_redirect("/hop/" + std::to_string(left - 1));
        }
    });
    server.Routes().Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/loop");
    });
    server.Routes().Get("/to-other", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(other.Base() + "/far", 301);
    });
    server.Routes().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/passwd");
    });
    ASSERT_TRUE(server.Start());
    const struct {
        const char* path;
        const char* body;  // null: refused
    } rows[] = {
        {"/hop/0", "arrived"}, {"/hop/3", "arrived"}, {"/to-other", "from the other server"},
        {"/hop/4", nullptr},   {"/loop", nullptr},    {"/to-file", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const HttpResult got = HttpGet(server.Base() + row.path, kLimits);
        if (row.body) {
            EXPECT_TRUE(got.ok) << got.error;
            EXPECT_EQ(got.body, row.body);
        } else {
            ExpectRefused(got);
        }
    }
}

TEST(HttpGetTest, OtherSchemesAndAbsentServersAreRefused) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(LoopbackPeer::ClosedPort());
    const std::string urls[] = {closed + "/x", "file:///etc/passwd", "ftp://127.0.0.1/x",
                                "HTTP-ish", ""};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const HttpResult got = HttpGet(url, kLimits);
        ExpectRefused(got);
        EXPECT_EQ(got.status, 0);
    }
}

// A server that takes the connection and then says nothing, or stops in the
// middle of its body: the transfer's own limit ends it. Neither peer ever
// answers, so only that limit can end the call.
TEST(HttpGetTest, AStalledServerIsLeftAtTheTransfersLimit) {
    const HttpLimits shortLimits{5000, 300, kCap};
    {
        SCOPED_TRACE("no answer");
        LoopbackPeer silent;  // listens; the system completes the connection
        const HttpResult got = HttpGet(Url(silent), shortLimits);
        ExpectRefused(got);
        EXPECT_NE(got.error.find("Timeout"), std::string::npos) << got.error;
    }
    {
        SCOPED_TRACE("half a body");
        LoopbackPeer peer;
        auto got = std::async(std::launch::async, [&] { return HttpGet(Url(peer), shortLimits); });
        ASSERT_TRUE(peer.Accept());
        peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf");
        const HttpResult result = got.get();  // the peer stays open
        ExpectRefused(result);
        EXPECT_NE(result.error.find("Timeout"), std::string::npos) << result.error;
    }
}

// An abort set from another thread ends a transfer that would otherwise
// wait for its limit; one set before the start ends it at once.
TEST(HttpGetTest, AnAbortEndsAWaitingTransfer) {
    const HttpLimits waitLong{5000, 600000, kCap};
    {
        SCOPED_TRACE("set while waiting");
        LoopbackPeer silent;
        std::atomic<bool> abort{false};
        auto got =
            std::async(std::launch::async, [&] { return HttpGet(Url(silent), waitLong, &abort); });
        ASSERT_TRUE(silent.Accept());
        abort = true;
        ExpectRefused(got.get());
    }
    {
        SCOPED_TRACE("set before");
        LoopbackPeer silent;
        std::atomic<bool> abort{true};
        ExpectRefused(HttpGet(Url(silent), waitLong, &abort));
    }
}

}  // namespace
