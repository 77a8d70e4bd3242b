/*
 * Tests VideoFileStream, which publishes a local file at a URL path on an HTTP server bound to a
 * port; one server per port is shared by the streams using it and counted by ServerUseCount. Each
 * test writes two random files to a temporary folder and checks the server over HTTP with curl. A
 * published file answers 200 or 206, a withdrawn one 404, and status 0 means no HTTP reply came at
 * all. TearDown requires every stream's share of a server to be released by the end of each test.
 * The last test checks that a stream still serving at process exit lets the process exit cleanly.
 */
#include "vrxclientsdk/VRXClient/media/VideoFileStream.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/wide_text.h"
#include "tests/support/OwnLoopbackAddress.h"
#include "tests/vrxclientsdk/VRXClient/media/curl_fetch.h"
#include "tests/vrxclientsdk/VRXClient/media/media_test_env.h"
#include "vrxclientsdk/VRPClient/ErrorCodes.h"

using mediatest::CurlFetch;
using mediatest::LocalUrl;

namespace {

class VideoFileStreamTest : public ::testing::Test {
protected:
    VideoFileStreamTest() {
        m_first = platform::Utf8ToWide(m_dir.File("first.mp4"));
        m_second = platform::Utf8ToWide(m_dir.File("second.mkv"));
        // The returned bytes are kept to compare with the bodies the server sends back.
        m_firstBytes = mediatest::WriteRandomFile(m_dir.File("first.mp4"), 50000, 1);
        m_secondBytes = mediatest::WriteRandomFile(m_dir.File("second.mkv"), 30000, 2);
    }
    // Every stream must have released its server share by now, through Shutdown or its destructor.
    void TearDown() override { EXPECT_EQ(VideoFileStream::ServerUseCount(), 0); }

    // Status of a GET of `path` on `port`.
    static int Status(uint16_t port, const std::string& path) {
        return CurlFetch(LocalUrl(port, path)).status;
    }

    mediatest::ScopedMediaEnvironment m_env{PEMU_MODULE_DIR};
    testsupport::TempDir m_dir;
    std::wstring m_first;
    std::wstring m_second;
    std::string m_firstBytes;
    std::string m_secondBytes;
    // Taken when the fixture is built, so every stream in one test asks for the same port.
    const uint16_t m_port = mediatest::FreePort();
};

TEST_F(VideoFileStreamTest, PublishesAFileAndWithdrawsIt) {
    VideoFileStream stream;
    ASSERT_EQ(stream.Initialize(m_port, false), 0) << stream.GetErrorMessage();
    EXPECT_EQ(VideoFileStream::ServerUseCount(), 1);
    std::string url;
    ASSERT_EQ(stream.Start(m_first, url), 0);
    // "-r 100-" asks for byte 100 to the end: a 206 with the last 49900 bytes shows range requests
    // are served.
    const mediatest::HttpReply reply = CurlFetch(LocalUrl(m_port, url), {"-r", "100-"});
    EXPECT_EQ(reply.status, 206);
    EXPECT_TRUE(reply.body == m_firstBytes.substr(100));

    EXPECT_EQ(stream.Stop(m_first), 0);
    EXPECT_FALSE(stream.IsFileRegistered());
    EXPECT_EQ(Status(m_port, url), 404);
    // Stop withdraws the file but keeps the stream's server share; only Shutdown below releases
    // it.
    EXPECT_EQ(VideoFileStream::ServerUseCount(), 1) << "the server stays for the next play";
    EXPECT_EQ(stream.Shutdown(), 0);
    EXPECT_EQ(Status(m_port, url), 0) << "the last reference stopped the server";
}

TEST_F(VideoFileStreamTest, OperationsOutOfOrderGiveTheirCodes) {
    VideoFileStream stream;
    std::string url = "unchanged";
    // Before Initialize, Start and Stop both give kHwkNotRunning and Start leaves url untouched;
    // Shutdown still returns 0.
    EXPECT_EQ(stream.Start(m_first, url), qkerr::kHwkNotRunning);
    EXPECT_EQ(url, "unchanged");
    EXPECT_EQ(stream.Stop(m_first), qkerr::kHwkNotRunning);
    EXPECT_EQ(stream.Shutdown(), 0);

    struct Case {
        uint16_t port;
        bool transcode;
        int code;
    } cases[] = {
        {0, false, qkerr::kHwkInit},
        {80, false, qkerr::kHwkInit},
        {1023, false, qkerr::kHwkInit},
        {m_port, true, qkerr::kHwktNotEnabled},
    };
    // Ports 0, 80 and 1023 give kHwkInit, and transcoding gives kHwktNotEnabled. After each
    // failure no server runs and Start still refuses.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.port) + (c.transcode ? " transcode" : ""));
        EXPECT_EQ(stream.Initialize(c.port, c.transcode), c.code);
        EXPECT_FALSE(stream.IsServerStarted());
        EXPECT_EQ(stream.Start(m_first, url), qkerr::kHwkNotRunning);
    }

    ASSERT_EQ(stream.Initialize(m_port, false), 0);
    // Stop of a file that was never published returns 0.
    EXPECT_EQ(stream.Stop(m_first), 0) << "nothing published: nothing to withdraw";
    EXPECT_EQ(VideoFileStream::ServerUseCount(), 1);
}

TEST_F(VideoFileStreamTest, ARepeatedStartNeverLeavesAStalePath) {
    VideoFileStream stream;
    ASSERT_EQ(stream.Initialize(m_port, false), 0);
    std::string first;
    ASSERT_EQ(stream.Start(m_first, first), 0);
    std::string same;
    // Starting the file that is already published gives back the same path.
    ASSERT_EQ(stream.Start(m_first, same), 0);
    EXPECT_EQ(same, first) << "the same file keeps its path";

    std::string second;
    // Starting another file replaces the first: the old path answers 404 and the new one serves
    // the whole second file.
    ASSERT_EQ(stream.Start(m_second, second), 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(Status(m_port, first), 404) << "the replaced file is withdrawn";
    const mediatest::HttpReply reply = CurlFetch(LocalUrl(m_port, second));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body == m_secondBytes);

    // A file that does not exist fails with kHwkRegister and leaves nothing registered, not even
    // the file published before.
    EXPECT_EQ(stream.Start(platform::Utf8ToWide(m_dir.File("none.mp4")), second),
              qkerr::kHwkRegister);
    EXPECT_FALSE(stream.IsFileRegistered());
    EXPECT_NE(stream.GetErrorMessage().find("bTranscode=0,hwk(t) err=-6528503"), std::string::npos);
}

TEST_F(VideoFileStreamTest, TheServerOfAPortIsSharedAndCounted) {
    VideoFileStream a;
    VideoFileStream b;
    ASSERT_EQ(a.Initialize(m_port, false), 0);
    // A second Initialize of the same stream on the same port keeps its single share, so the count
    // stays 1.
    ASSERT_EQ(a.Initialize(m_port, false), 0) << "bypass: the same stream reuses its server";
    EXPECT_EQ(VideoFileStream::ServerUseCount(), 1);
    ASSERT_EQ(b.Initialize(m_port, false), 0);
    EXPECT_EQ(VideoFileStream::ServerUseCount(), 2);
    std::string urlA;
    std::string urlB;
    ASSERT_EQ(a.Start(m_first, urlA), 0);
    ASSERT_EQ(b.Start(m_second, urlB), 0);

    // Shutting down a withdraws only its own file; b's share keeps the port's server running.
    EXPECT_EQ(a.Shutdown(), 0);
    EXPECT_EQ(Status(m_port, urlA), 404) << "a shut-down stream leaves nothing published";
    EXPECT_EQ(Status(m_port, urlB), 200) << "the other client's server keeps running";

    VideoFileStream c;
    // With another stream already on the port, a transcoding request fails with
    // kHwkMultipleInstances rather than kHwktNotEnabled, and b is left serving.
    EXPECT_EQ(c.Initialize(m_port, true), qkerr::kHwkMultipleInstances);
    EXPECT_EQ(Status(m_port, urlB), 200);

    {
        VideoFileStream d;
        std::string urlD;
        ASSERT_EQ(d.Initialize(m_port, false), 0);
        ASSERT_EQ(d.Start(m_first, urlD), 0);
        EXPECT_EQ(Status(m_port, urlD), 200);
        urlA = urlD;
    }
    // d went out of scope without Shutdown; its destructor both withdrew urlD and released its
    // share.
    EXPECT_EQ(Status(m_port, urlA), 404) << "the destructor withdraws its file";
    EXPECT_EQ(VideoFileStream::ServerUseCount(), 1);
    EXPECT_EQ(b.Shutdown(), 0);
    EXPECT_EQ(Status(m_port, urlB), 0);
}

TEST_F(VideoFileStreamTest, WhileAStreamHasAReceiverOnlyItAndThisHostAreAnswered) {
    const std::string receiver = testsupport::OwnLoopbackAddress(224, 0x0f);
    const std::string stranger = testsupport::OwnLoopbackAddress(240, 0x0f);
    // Status of a GET of `path` from the local address `from`.
    auto from = [this](const std::string& address, const std::string& path) {
        // curl's --interface makes the request come from the given local address, so the server
        // sees it as that peer.
        return CurlFetch(LocalUrl(m_port, path), {"--interface", address}).status;
    };
    // A client without a receiver keeps the server and its file throughout.
    VideoFileStream open;
    ASSERT_EQ(open.Initialize(m_port, false), 0) << open.GetErrorMessage();
    std::string url;
    ASSERT_EQ(open.Start(m_second, url), 0);
    // Status 0 here means the connection was refused without any HTTP reply.
    EXPECT_EQ(from(stranger, url), 0) << "no receiver yet: only this host is answered";
    EXPECT_EQ(Status(m_port, url), 200);

    VideoFileStream stream;
    // The receiver is set before Initialize and applies to the shared server of the port, so it
    // limits open's file too.
    stream.SetReceiver(::inet_addr(receiver.c_str()));
    ASSERT_EQ(stream.Initialize(m_port, false), 0);
    EXPECT_EQ(from(receiver, url), 200);
    EXPECT_EQ(from(stranger, url), 0) << "refused";
    EXPECT_EQ(Status(m_port, url), 200) << "this host is always answered";
    {
        // Another client of the same receiver ends first: the receiver stays
        // the only one answered.
        VideoFileStream same;
        same.SetReceiver(::inet_addr(receiver.c_str()));
        // A second stream allows the same receiver once more; when it ends, only its own allowance
        // goes and the earlier one stays.
        ASSERT_EQ(same.Initialize(m_port, false), 0);
    }
    EXPECT_EQ(from(stranger, url), 0);

    // Setting a new receiver on a running stream swaps its allowance: the new address is admitted
    // and the old one refused.
    stream.SetReceiver(::inet_addr(stranger.c_str()));
    EXPECT_EQ(from(stranger, url), 200);
    EXPECT_EQ(from(receiver, url), 0) << "the earlier receiver's allowance went";

    // Shutdown withdraws the last allowance, leaving only this host answered while open keeps
    // serving.
    EXPECT_EQ(stream.Shutdown(), 0);
    EXPECT_EQ(from(receiver, url), 0) << "no receiver left: only this host is answered";
    EXPECT_EQ(Status(m_port, url), 200);
    EXPECT_EQ(open.Shutdown(), 0);
}

TEST_F(VideoFileStreamTest, ServersOfTwoPortsStopOnlyWithTheLastReference) {
    VideoFileStream a;
    VideoFileStream b;
    const uint16_t other = mediatest::FreePort();
    ASSERT_EQ(a.Initialize(m_port, false), 0);
    ASSERT_EQ(b.Initialize(other, false), 0);
    std::string urlB;
    ASSERT_EQ(b.Start(m_second, urlB), 0);
    // Each port has its own server; releasing m_port does not touch other's.
    EXPECT_EQ(a.Shutdown(), 0);
    EXPECT_EQ(Status(other, urlB), 200) << "releasing one port leaves the other serving";
    VideoFileStream c;
    ASSERT_EQ(c.Initialize(m_port, false), 0) << "the idle server of the port is taken up again";
    std::string urlC;
    ASSERT_EQ(c.Start(m_first, urlC), 0);
    EXPECT_EQ(Status(m_port, urlC), 200);
    EXPECT_EQ(c.Shutdown(), 0);
    EXPECT_EQ(b.Shutdown(), 0);
    EXPECT_EQ(Status(other, urlB), 0);
    // After the last Shutdown of each port, neither server answers at all.
    EXPECT_EQ(Status(m_port, "/"), 0);
}

TEST_F(VideoFileStreamTest, MovingToAnotherPortWithdrawsAndReleases) {
    VideoFileStream stream;
    ASSERT_EQ(stream.Initialize(m_port, false), 0);
    std::string url;
    ASSERT_EQ(stream.Start(m_first, url), 0);
    const uint16_t other = mediatest::FreePort();
    // Initialize on another port withdraws the file and releases the old port's share, so the
    // count stays 1.
    ASSERT_EQ(stream.Initialize(other, false), 0);
    EXPECT_FALSE(stream.IsFileRegistered());
    EXPECT_EQ(VideoFileStream::ServerUseCount(), 1);
    ASSERT_EQ(stream.Start(m_first, url), 0);
    EXPECT_EQ(Status(other, url), 200);
    EXPECT_EQ(stream.Shutdown(), 0);
}

TEST_F(VideoFileStreamTest, TwentyStartStopCyclesEndClean) {
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        VideoFileStream stream;
        ASSERT_EQ(stream.Initialize(m_port, false), 0) << stream.GetErrorMessage();
        std::string url;
        // Even rounds publish the second file, yet Stop(m_first) below still returns 0. Shutdown
        // must bring the count back to 0 every round.
        ASSERT_EQ(stream.Start(i % 2 ? m_first : m_second, url), 0);
        ASSERT_EQ(CurlFetch(LocalUrl(m_port, url), {"-r", "0-9"}).status, 206);
        ASSERT_EQ(stream.Stop(m_first), 0);
        ASSERT_EQ(stream.Shutdown(), 0);
        ASSERT_EQ(VideoFileStream::ServerUseCount(), 0);
    }
}

}  // namespace

namespace {

// A program that exits while a stream still serves (no shutdown, no
// destructor of the stream) ends cleanly: the server stops at exit.
TEST(VideoFileStreamExitTest, ExitingWhileServingEndsCleanly) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary
    // instead of forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            mediatest::ScopedMediaEnvironment env(PEMU_MODULE_DIR);
            static VideoFileStream* stream = new VideoFileStream;
            if (stream->Initialize(mediatest::FreePort(), false) != 0) {
                // _Exit skips exit handlers, and its code 3 fails the ExitedWithCode(0) check, so
                // a failed Initialize cannot pass as a clean exit.
                std::_Exit(3);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
