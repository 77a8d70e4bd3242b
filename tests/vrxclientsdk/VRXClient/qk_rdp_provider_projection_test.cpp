// The input replay's part of a projection (the lock-key timer of a
// whole-screen projection and touch injection) and the sender server's
// announcement while projecting, against the receiver simulator's command
// and image sides, with the fake capture source and the recording injector.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/idle/fake_user_activity.h"
#include "platform/input/fake_input_injector.h"
#include "tests/receiver/command/CommandWire.h"
#include "tests/receiver/image/ImageReceiver.h"
#include "tests/receiver/sender/SenderAnnouncement.h"
#include "tests/receiver/sender/SenderQuery.h"
#include "tests/support/OwnLoopbackAddress.h"
#include "tests/support/TempDir.h"
#include "tests/vrxclientsdk/VRXClient/facade_test_env.h"
#include "tests/vrxclientsdk/VRXClient/fake_capture_source.h"
#include "tests/vrxclientsdk/VRXClient/test_picture.h"
#include "vrxclientsdk/VRXClient/ActivityMonitor.h"
#include "vrxclientsdk/VRXClient/capture/FrawlPool.h"
#include "vrxclientsdk/VRXClient/senderserver/SenderServer.h"

namespace qkrdpprojectiontest {
namespace {

using facadetest::Ip;
using facadetest::WaitUntil;
using Kind = platform::FakeInputInjector::Event::Kind;
namespace wire = receiver_sim::wire;

constexpr int kW = 320, kH = 240;
constexpr const char* kAddress = "127.0.0.2";

// The application's kind of client. The most-derived destructor stops the
// servers and the channels first.
class ReplayClient : public SenderServer {
public:
    explicit ReplayClient(std::shared_ptr<InputReplay> replay) : SenderServer(std::move(replay)) {}
    ~ReplayClient() override {
        StopSenderServer();
        Shutdown();
    }
};

class QkRdpProviderProjectionTest : public testing::Test {
protected:
    void SetUp() override {
        receiver::ImageReceiver::Options options;
        options.width = kW;
        options.height = kH;
        options.bindAddress = kAddress;
        options.expectSenderId = true;
        options.continuedSerials = true;
        rx = std::make_unique<receiver::ImageReceiver>(options);
        ASSERT_TRUE(rx->Start());
        sim = std::make_unique<facadetest::SimReceiver>(
            kAddress, 0x0130, [&](receiver_sim::CommandConfig& c) {
                c.record.imagePort = rx->Port();
                c.capabilities.width = c.capabilities.imageWidth = kW;
                c.capabilities.height = c.capabilities.imageHeight = kH;
                c.capabilities.fbf = 0x08;
            });
        ActivityMonitor::Instance().SetSourceFactoryForTest(
            [] { return std::make_unique<platform::FakeUserActivity>(); });
        pool = FrawlPool::Acquire();
        pool->SetCaptureFactory([this](const CaptureClientRecord&) {
            auto fake = std::make_unique<FakeCaptureSource>(counters, kW, kH);
            fake->SetPicture(MakeTestPicture(kW, kH));
            return fake;
        });
        client = std::make_unique<ReplayClient>(std::make_shared<InputReplay>(injector));
        client->SetNoBindingPort({515, 8080});
        client->SetImageCoding(2);
        client->SetCursorMode(false);
        ASSERT_EQ(facadetest::Discover(*client, {{kAddress, sim->sim->Port()}}), 0);
        ASSERT_EQ(client->Login(Ip(kAddress), "user", "6049"), 0) << client->GetErrorMessage();
        sim->sim->ClearFrames();
        injector->Clear();
    }

    void TearDown() override {
        client.reset();
        if (pool) {
            FrawlPool::Release();
        }
        EXPECT_TRUE(sim->sim->Errors().empty());
    }

    size_t LockFrames() {
        sim->sim->Settle();
        return sim->sim->FramesWithCode(wire::kLockKeyInput).size();
    }

    std::vector<Kind> Kinds() {
        std::vector<Kind> kinds;
        for (const auto& e : injector->Events()) {
            kinds.push_back(e.kind);
        }
        return kinds;
    }

    std::shared_ptr<platform::FakeInputInjector> injector =
        std::make_shared<platform::FakeInputInjector>();
    std::unique_ptr<receiver::ImageReceiver> rx;
    std::unique_ptr<facadetest::SimReceiver> sim;
    FakeCaptureSource::Counters counters;
    FrawlPool* pool = nullptr;
    std::unique_ptr<ReplayClient> client;
};

TEST_F(QkRdpProviderProjectionTest, WholeScreenSendsLockKeysAndFollowsCapsLock) {
    ASSERT_EQ(client->StartPlayImage(0x80), 0) << client->GetErrorMessage();
    EXPECT_TRUE(client->LockKeyTimerRunningForTest());
    ASSERT_EQ(LockFrames(), 3u);
    ASSERT_FALSE(Kinds().empty());
    EXPECT_EQ(Kinds().back(), Kind::kTouchStart);

    injector->SetLockKeys({.capsLock = true});
    ASSERT_TRUE(WaitUntil([&] { return LockFrames() == 4; }));
    EXPECT_EQ(sim->sim->FramesWithCode(wire::kLockKeyInput)[3].payload,
              (std::vector<uint8_t>{0x11, 1, 1}));

    EXPECT_EQ(client->PausePlayImage(), 0) << client->GetErrorMessage();
    EXPECT_FALSE(client->LockKeyTimerRunningForTest());
    ASSERT_EQ(client->StartPlayImage(0x80), 0) << client->GetErrorMessage();
    EXPECT_TRUE(client->LockKeyTimerRunningForTest());
    client->StopPlayImage();
    EXPECT_FALSE(client->LockKeyTimerRunningForTest());
    EXPECT_EQ(Kinds().back(), Kind::kTouchStop);
}

TEST_F(QkRdpProviderProjectionTest, SplitScreenSendsNoLockKeys) {
    ASSERT_EQ(client->StartPlayImage(1), 0) << client->GetErrorMessage();
    EXPECT_FALSE(client->LockKeyTimerRunningForTest());
    EXPECT_EQ(LockFrames(), 0u);
    ASSERT_FALSE(Kinds().empty());
    EXPECT_EQ(Kinds().back(), Kind::kTouchStart);
}

TEST_F(QkRdpProviderProjectionTest, TheAnnouncementNamesTheReceiverWhileProjecting) {
    // On an address of this process's own: another program's responder on
    // the fixed ports of other addresses does not answer in its place.
    const std::string own = testsupport::OwnLoopbackAddress(128, 0x1f);
    client->SetListenAddress(::inet_addr(own.c_str()));
    // Only a sender with a login code answers.
    client->SetLoginCode(SenderServer::kGivenLoginCode, "2468");
    ASSERT_EQ(client->StartSenderServer(nullptr), 0) << client->GetErrorMessage();
    receiver_sim::SenderQuery query;
    auto ask = [&] {
        receiver_sim::SenderAnnouncement reply;
        std::string error;
        EXPECT_TRUE(query.SendQuery(own, 11049));
        auto answer = query.Receive();
        EXPECT_TRUE(answer &&
                    receiver_sim::SenderAnnouncement::Decode(answer->bytes, &reply, &error))
            << error;
        return reply;
    };
    EXPECT_EQ(ask().clientState, 0);
    ASSERT_EQ(client->StartPlayImage(0x80), 0) << client->GetErrorMessage();
    const receiver_sim::SenderAnnouncement projecting = ask();
    EXPECT_EQ(projecting.clientState, 1);
    EXPECT_EQ(projecting.receiverAddress, 0x7F000002u);
    client->StopPlayImage();
    EXPECT_EQ(ask().clientState, 0);
}

// A projection of a part of the screen (the extended screen beside the
// physical one) takes the receiver's positions into that part; one of the
// whole screen again spreads them over all of it.
TEST_F(QkRdpProviderProjectionTest, PositionsSpanTheCapturedArea) {
    injector->SetDesktop({{0, 0, 640, 240}});
    const struct {
        const char* name;
        CaptureArea area;
        int x;  // where the picture's centre lies across the screen, 0..65535
    } rows[] = {
        {"the right half", {320, 0, 320, 240}, 49152},
        {"the whole screen", {}, 32768},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        client->SetCaptureArea(row.area);
        ASSERT_EQ(client->StartPlayImage(0x80), 0) << client->GetErrorMessage();
        injector->Clear();
        // One finger at the picture's centre, down and up.
        ASSERT_TRUE(sim->sim->SendEvent(wire::kEvTouch, {1, 0x80, 0x00, 0x80, 0x00, 1, 0}));
        ASSERT_TRUE(sim->sim->SendEvent(wire::kEvTouch, {1, 0x80, 0x00, 0x80, 0x00, 0, 0}));
        std::vector<platform::FakeInputInjector::Event> fingers;
        EXPECT_TRUE(WaitUntil([&] {
            fingers.clear();
            for (const auto& e : injector->Events()) {
                if (e.kind == Kind::kFinger) {
                    fingers.push_back(e);
                }
            }
            return fingers.size() == 2;
        }));
        for (const auto& finger : fingers) {
            EXPECT_EQ(finger.x, row.x);
            EXPECT_EQ(finger.y, 32768);
        }
        client->StopPlayImage();
    }
}

// The receiver's input reaches the desktop only while the session shows the
// PC's screen: not while merely logged in, nor once the projection stopped.
TEST_F(QkRdpProviderProjectionTest, InputIsReplayedOnlyWhileTheScreenIsShown) {
    auto& rsim = *sim->sim;
    const std::vector<uint8_t> key = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 30, 0, 1, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> text = {0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 0};
    auto typed = [&] {
        injector->Clear();
        EXPECT_TRUE(rsim.SendEvent(wire::kEvKeyboard, key));
        EXPECT_TRUE(rsim.SendEvent(wire::kEvStringInput, text));
        EXPECT_TRUE(rsim.SendEvent(wire::kEvMouse, {0x09, 5, 3, 1, 0, 0, 0}));
        // The lock-key requests that follow are handled after them, and each
        // is answered with the three lock keys' states. The start of a
        // projection sends the three states of its own, which may still be on
        // their way: once six more have come, the first request of ours was
        // answered, so the events before it were handled.
        constexpr size_t kStatesPerAnswer = 3;
        const size_t before = rsim.FramesWithCode(wire::kLockKeyInput).size();
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(rsim.SendEvent(
                wire::kEvKeyboard, {0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        }
        EXPECT_TRUE(WaitUntil(
            [&] {
                return rsim.FramesWithCode(wire::kLockKeyInput).size() >=
                       before + 2 * kStatesPerAnswer;
            },
            5000));
        size_t n = 0;
        for (const auto& e : injector->Events()) {
            n += e.kind == Kind::kKey || e.kind == Kind::kCharacter || e.kind == Kind::kMouse;
        }
        return n;
    };
    const struct {
        const char* state;
        std::function<void()> enter;
        size_t replayed;
    } rows[] = {
        {"logged in", [] {}, 0},
        {"projecting", [&] { ASSERT_EQ(client->StartPlayImage(0x80), 0); }, 3},
        {"paused", [&] { ASSERT_EQ(client->PausePlayImage(), 0); }, 3},
        {"stopped", [&] { client->StopPlayImage(); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        row.enter();
        EXPECT_EQ(typed(), row.replayed);
    }
}

// What the receiver types never reaches the log, keys nor text: only how
// many events were replayed, in at most one line a second.
TEST_F(QkRdpProviderProjectionTest, TheLogCountsInputButNeverShowsIt) {
    testsupport::TempDir dir;
    ASSERT_EQ(client->SetLog(dir.File("client.log").c_str(), 700, false), 0);
    ASSERT_EQ(client->StartPlayImage(1), 0) << client->GetErrorMessage();
    auto& rsim = *sim->sim;
    // Key code 0x1234 (4660) and the text "Zq".
    const std::vector<uint8_t> key = {0,    0,    0, 0, 0, 0, 0, 0, 1, 0,
                                      0x34, 0x12, 1, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> text = {0, 2, 0, 4, 0, 0, 0,   0, 0,   0,
                                       0, 0, 0, 0, 0, 0, 'Z', 0, 'q', 0};
    constexpr int kRounds = 50;
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_TRUE(rsim.SendEvent(wire::kEvKeyboard, key));
        ASSERT_TRUE(rsim.SendEvent(wire::kEvStringInput, text));
    }
    ASSERT_TRUE(WaitUntil([&] {
        size_t n = 0;
        for (const auto& e : injector->Events()) {
            n += e.kind == Kind::kCharacter;
        }
        return n == 2 * kRounds;
    }));
    client->StopPlayImage();
    std::ifstream file(dir.File("client.log"));
    std::stringstream read;
    read << file.rdbuf();
    const std::string log = read.str();
    EXPECT_EQ(log.find("4660"), std::string::npos);
    EXPECT_EQ(log.find("Zq"), std::string::npos);
    EXPECT_EQ(log.find("OnKeyboardCommand"), std::string::npos);
    EXPECT_EQ(log.find("OnStringInput"), std::string::npos);
    // Not even one line a key.
    EXPECT_EQ(log.find("event 0xF1"), std::string::npos);
    EXPECT_EQ(log.find("event 0xF5"), std::string::npos);
    EXPECT_EQ(log.find("HandleRetVal 0xF1"), std::string::npos);
    EXPECT_NE(log.find("events replayed"), std::string::npos);
}

}  // namespace
}  // namespace qkrdpprojectiontest
