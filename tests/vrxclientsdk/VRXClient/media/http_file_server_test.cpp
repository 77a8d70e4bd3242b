/*
 * Runs the server's per-connection loop in the calling thread over a socket pair and compares the
 * bytes it writes with exact expected answers. The fixture publishes a ten-byte file and keeps its
 * random URL path in m_url. Exchange sends a whole request, closes its write half, serves the
 * connection to its end, then reads back everything up to the server's close. Nobody reads while
 * sending, and nobody reads while serving, so every request and its answers must fit the socket's
 * buffers.
 */
#include "vrxclientsdk/VRXClient/media/harnwick/HttpFileServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// One connection served by the server's own loop: everything the peer sends,
// then the end of its sending; what came back, up to the server's close.
class OneConnection : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = m_dir.File("clip.mp4");
        std::ofstream(path, std::ios::binary) << "0123456789";
        m_url = m_files.Add(path).value_or("");
        ASSERT_FALSE(m_url.empty());
    }

    // This send blocks until every byte is queued, because the server has not started yet.
    std::string Exchange(const std::string& sent) {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        EXPECT_EQ(::send(pair[0], sent.data(), sent.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(sent.size()));
        ::shutdown(pair[0], SHUT_WR);
        // ServeConnection returns only when the connection is over, so a read that returns 0
        // afterwards means the server closed its end.
        HttpFileServer(m_files, m_peers).ServeConnection(pair[1]);
        std::string got;
        char block[4096];
        for (ssize_t n; (n = ::recv(pair[0], block, sizeof block, 0)) > 0;) {
            got.append(block, static_cast<size_t>(n));
        }
        ::close(pair[0]);
        return got;
    }

    testsupport::TempDir m_dir;
    FileTable m_files;
    PeerFilter m_peers{[] { return std::vector<uint32_t>(); }};
    std::string m_url;
};

TEST_F(OneConnection, AnswersHeadsUpToTheLimitWhicheverPiecesTheyCameIn) {
    const std::string ok =
        "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
        "Content-Length: 10\r\nConnection: close\r\n\r\n0123456789";
    // A head of exactly `size` bytes for the file, closing the connection.
    const auto head = [&](size_t size) {
        // Resizing pads the X-Pad value so that the head, before its blank line, is exactly `size`
        // bytes long.
        std::string text = "GET " + m_url + " HTTP/1.1\r\nConnection: close\r\nX-Pad: ";
        text.resize(size, 'p');
        return text + "\r\n\r\n";
    };
    struct Case {
        const char* name;
        std::string sent;
        std::string answer;
    } cases[] = {
        {"at the limit", head(HttpFileServer::kMaxHeadBytes), ok},
        {"one byte over, its blank line in the same piece", head(HttpFileServer::kMaxHeadBytes + 1),
         ""},
        {"over by a read's worth", head(HttpFileServer::kMaxHeadBytes + 4000), ""},
        {"at the limit after a small request",
         "HEAD /none HTTP/1.1\r\n\r\n" + head(HttpFileServer::kMaxHeadBytes),
         "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n" + ok},
    };
    // In the last case, the HEAD for /none has no Connection header, so its 404 keeps the
    // connection open and the padded GET that follows is still answered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Exchange(c.sent), c.answer);
    }
}

// A 405 closes the connection, so the GET carried in the POST's unread body gets no answer.
TEST_F(OneConnection, AnotherMethodEndsTheConnectionAndSaysSo) {
    // The body of the POST is not read: the connection must not go on with it.
    EXPECT_EQ(Exchange("POST " + m_url + " HTTP/1.1\r\nContent-Length: 23\r\n\r\n" + "GET " +
                       m_url + " HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace
