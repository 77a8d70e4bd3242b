// The application's client class: what reaches the event target (and what
// never does), the audio buffer size, the password check against hostile
// lengths, the start and stop commands against the receiver simulator, and
// the PC's sound through the real audio module.
#include "app/client/vrx_client_ex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <utility>
#include <vector>

#include "platform/fake_clock.h"
#include "tests/app/client/sim_rig.h"
#include "tests/receiver/sender/SenderServerPeer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/private_pulse_server.h"
#include "tests/support/pulse_tone.h"
#include "tests/support/tone_analysis.h"
#include "tests/vrxclientsdk/VRXClient/audio/sonavel/sonavel_stream_reader.h"

namespace pemuapp {
namespace {

struct Posted {
    platform::WindowId window;
    platform::Message msg;
};

class Recorder {
public:
    CQKVRXClientEx::Poster Poster() {
        return [this](platform::WindowId w, const platform::Message& m) {
            std::lock_guard<std::mutex> guard(lock);
            posted.push_back({w, m});
            return true;
        };
    }
    std::vector<Posted> Take() {
        std::lock_guard<std::mutex> guard(lock);
        return std::move(posted);
    }
    // The commands posted, in order.
    std::vector<uint32_t> Commands() {
        std::vector<uint32_t> out;
        for (const Posted& p : Take()) {
            if (p.msg.kind == platform::MessageKind::kCommand) {
                out.push_back(p.msg.code);
            }
        }
        return out;
    }
    std::mutex lock;
    std::vector<Posted> posted;
};

const platform::WindowId kWindow = platform::WindowId::FromParts(5, 1);

std::string CheckPwdData(uint16_t length, const std::string& text) {
    std::string d("CHK_PWD", 7);
    d.push_back('\0');
    d.push_back(static_cast<char>(length & 0xff));  // the high byte shares the tag's zero
    d[7] = static_cast<char>(length >> 8);
    return d + text;
}

TEST(ClientAdapter, AudioBufferFollowsThePreBufferTime) {
    Recorder r;
    CQKVRXClientEx client(r.Poster());
    const struct {
        uint16_t ms;
        int bytes;
    } rows[] = {{0, 11008}, {62, 11008}, {63, 11113}, {1000, 176400}, {65535, 11560374}};
    for (const auto& row : rows) {
        client.SetPreBufTime(row.ms);
        EXPECT_EQ(client.AudioBufferSize(), row.bytes) << row.ms;
    }
}

TEST(ClientAdapter, PasswordCheckRejectsHostileLengths) {
    const auto check = [](const std::string& data, const std::string& code) {
        return CQKVRXClientEx::CheckPassword(reinterpret_cast<const uint8_t*>(data.data()),
                                             static_cast<uint32_t>(data.size()), code);
    };
    const struct {
        const char* what;
        std::string data;
        std::string code;
        const char* reply;
    } rows[] = {
        {"exact", CheckPwdData(6, "123456"), "123456", "0"},
        {"wrong code", CheckPwdData(6, "123457"), "123456", "-1"},
        {"ends at its zero", CheckPwdData(8, std::string("1234\0\0zz", 8)), "1234", "0"},
        {"16 bytes", CheckPwdData(16, std::string(16, '7')), std::string(16, '7'), "0"},
        // Only the first 16 bytes of a longer text count.
        {"length above 16, first 16 equal", CheckPwdData(17, std::string(16, '7') + "8"),
         std::string(16, '7'), "0"},
        {"length above 16, first 16 differ", CheckPwdData(17, std::string(15, '7') + "87"),
         std::string(16, '7'), "-1"},
        {"code padded with zeros to 20",
         CheckPwdData(20, std::string("1234") + std::string(16, '\0')), "1234", "0"},
        {"length above 16, beyond the data", CheckPwdData(20, std::string(16, '7')),
         std::string(16, '7'), "-1"},
        {"length beyond the data", CheckPwdData(12, "123456"), "123456", "-1"},
        {"big-endian 0x0106", CheckPwdData(0x0106, "123456"), "123456", "-1"},
        {"short data", std::string("CHK_PWD\0\0", 8), "", "-1"},
        {"empty code against empty text", CheckPwdData(0, ""), "", "0"},
        {"other tag",
         std::string("CHK_PWX\0\0\x01"
                     "1",
                     11),
         "1", "-1"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(check(row.data, row.code), row.reply) << row.what;
    }
    EXPECT_EQ(CQKVRXClientEx::CheckPassword(nullptr, 0, ""), "-1");
}

TEST(ClientAdapter, PasswordCheckComparesWithTheMainDialogsCodeOnly) {
    Recorder r;
    CQKVRXClientEx client(r.Poster());
    client.SetOwnLoginCode("246810");
    const std::string data = CheckPwdData(6, "246810");
    const auto answer = [&] {
        ByteString reply;
        client.OnForwardMessage(CQKVRXClientEx::kForwardTextId, static_cast<uint32_t>(data.size()),
                                reinterpret_cast<const uint8_t*>(data.data()), reply);
        return reply;
    };
    EXPECT_EQ(answer(), "-1");  // no target: the empty text
    client.SetEventTarget(kWindow, kCommonDialogTargetName);
    EXPECT_EQ(answer(), "-1");
    client.SetEventTarget(kWindow, kMainDialogTargetName);
    EXPECT_EQ(answer(), "0");

    ByteString reply = "kept";
    const std::string refresh("REF_UI", 7);
    client.OnForwardMessage(CQKVRXClientEx::kForwardTextId, 7,
                            reinterpret_cast<const uint8_t*>(refresh.data()), reply);
    client.OnForwardMessage(0x1000021, static_cast<uint32_t>(data.size()),
                            reinterpret_cast<const uint8_t*>(data.data()), reply);
    EXPECT_EQ(reply, "kept");
}

TEST(ClientAdapter, EventsReachOnlyARegisteredDialog) {
    Recorder r;
    CQKVRXClientEx client(r.Poster());
    client.OnConnectClose();
    client.OnStartPlayImage({});
    client.OnDeviceNotice(0xB6);
    EXPECT_TRUE(r.Take().empty());  // no target

    client.SetEventTarget(kWindow, L"SomeOtherDlg");
    client.OnConnectClose();
    EXPECT_TRUE(r.Take().empty());

    client.SetEventTarget(kWindow, kMainDialogTargetName);
    for (int notice = 0; notice < 256; ++notice) {
        client.OnDeviceNotice(static_cast<uint8_t>(notice));
    }
    client.OnConnectClose();
    client.OnSendIBError();
    const auto posted = r.Take();
    ASSERT_EQ(posted.size(), 3u);  // one notice (0xB6), the close, the image error
    const ClientEvent expected[] = {ClientEvent::kOnDeviceNotice, ClientEvent::kOnConnectClose,
                                    ClientEvent::kOnSendIBError};
    for (size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].window, kWindow);
        EXPECT_EQ(posted[i].msg.kind, platform::MessageKind::kUser);
        EXPECT_EQ(posted[i].msg.code, kClientEventMessage);
        EXPECT_EQ(posted[i].msg.param, static_cast<int64_t>(expected[i]));
    }
    EXPECT_EQ(posted[0].msg.param2, 0xB6);
    EXPECT_EQ(posted[1].msg.param2, 0);  // no source number given

    // A lost connection names the client by its source number.
    client.SetEventSource(42);
    client.OnConnectClose();
    const auto closed = r.Take();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].msg.param, static_cast<int64_t>(ClientEvent::kOnConnectClose));
    EXPECT_EQ(closed[0].msg.param2, 42);

    client.SetEventTarget(kWindow, kCommonDialogTargetName);
    client.OnSendIBError();  // the image error is the main dialog's only
    EXPECT_TRUE(r.Take().empty());
    client.SetEventTarget({}, kMainDialogTargetName);
    client.OnConnectClose();
    EXPECT_TRUE(r.Take().empty());
}

TEST(ClientAdapter, EventNamesRoundTrip) {
    for (uint32_t i = 0; i < static_cast<uint32_t>(ClientEvent::kCount); ++i) {
        const auto e = static_cast<ClientEvent>(i);
        EXPECT_EQ(ClientEventFromName(ClientEventName(e)), e);
    }
    EXPECT_EQ(ClientEventFromName(L"onconnectclose"), ClientEvent::kCount);
}

class ClientAdapterSimTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.ok);
        clockOverride = std::make_unique<platform::ScopedClockOverride>(clock);
        client = std::make_unique<CQKVRXClientEx>(recorder.Poster());
        SimRig::Prepare(*client);
        client->SetImageCoding(2);
    }
    void TearDown() override {
        client.reset();
        clockOverride.reset();
    }

    SimRig rig{92};
    const std::string& address = rig.address;
    platform::FakeClock clock{1000000};
    std::unique_ptr<platform::ScopedClockOverride> clockOverride;
    Recorder recorder;
    std::unique_ptr<CQKVRXClientEx> client;
};

TEST_F(ClientAdapterSimTest, EveryStartPostsItsCommandAndEveryStopItsOwn) {
    client->SetEventTarget(kWindow, kMainDialogTargetName);
    ASSERT_GE(client->Login(facadetest::Ip(address.c_str()), "ann", "6049"), 0)
        << client->GetErrorMessage();
    EXPECT_EQ(client->currentPeer.load(), facadetest::Ip(address.c_str()));
    // Full screen (no audio capability here) and each split position: a
    // start stops what ran first (10388), then tells of itself once (10376).
    for (uint8_t mode : {uint8_t{0x80}, uint8_t{1}, uint8_t{4}, uint8_t{0x80}}) {
        ASSERT_GE(client->StartPlayImage(mode), 0) << client->GetErrorMessage();
        const std::vector<uint32_t> expected{kCmdStopPlayImage, kCmdStartPlayImage};
        EXPECT_EQ(recorder.Commands(), expected) << int{mode};
    }
    EXPECT_TRUE(rig.rx->WaitForMessages(1, 10000)) << rig.rx->Error();
    ASSERT_GE(client->StopPlayImage(), 0);
    EXPECT_EQ(recorder.Commands(), std::vector<uint32_t>{kCmdStopPlayImage});

    // A common dialog hears of the start as an event, not a command.
    client->SetEventTarget(kWindow, kCommonDialogTargetName);
    ASSERT_GE(client->StartPlayImage(2), 0);
    const auto posted = recorder.Take();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().msg.kind, platform::MessageKind::kUser);
    EXPECT_EQ(posted.back().msg.param, static_cast<int64_t>(ClientEvent::kStartPlayImage));
}

TEST_F(ClientAdapterSimTest, ReceiversPasswordCheckComparesTheFirst16Bytes) {
    client->SetEventTarget(kWindow, kMainDialogTargetName);
    client->SetOwnLoginCode("1234");
    ASSERT_GE(client->Login(facadetest::Ip(address.c_str()), "ann", "6049"), 0)
        << client->GetErrorMessage();
    // The receiver forwards "CHK_PWD" with the text it was given; the answer
    // goes back as the forwarded message's reply.
    const auto ask = [&](const std::string& text) {
        const std::string data = CheckPwdData(static_cast<uint16_t>(text.size()), text);
        std::vector<uint8_t> event(32 + data.size(), 0);
        const uint32_t id = CQKVRXClientEx::kForwardTextId;
        const uint32_t size = static_cast<uint32_t>(data.size());
        for (int i = 0; i < 4; ++i) {
            event[i] = static_cast<uint8_t>(id >> (24 - 8 * i));
            event[4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        }
        std::copy(data.begin(), data.end(), event.begin() + 32);
        rig.sim->sim->ClearFrames();
        EXPECT_TRUE(rig.sim->sim->SendEvent(0xc0, event));
        std::vector<receiver_sim::SenderFrame> replies;
        EXPECT_TRUE(facadetest::WaitUntil([&] {
            replies = rig.sim->sim->FramesWithCode(0xc1);
            return !replies.empty();
        }));
        return replies.empty() || replies[0].payload.size() < 16
                   ? std::string("no reply")
                   : std::string(replies[0].payload.begin() + 16, replies[0].payload.end());
    };
    const struct {
        const char* what;
        std::string text;
        const char* reply;
    } rows[] = {
        {"the code", "1234", "0"},
        {"the code and 16 zeros", std::string("1234") + std::string(16, '\0'), "0"},
        {"another code", "1235", "-1"},
        {"another code and zeros", std::string("1235") + std::string(16, '\0'), "-1"},
        {"the code and more within 16 bytes", "12345", "-1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ask(row.text), row.reply);
    }
    EXPECT_TRUE(rig.sim->sim->Errors().empty());
}

TEST_F(ClientAdapterSimTest, AFailedStartPostsNothing) {
    client->SetEventTarget(kWindow, kMainDialogTargetName);
    EXPECT_LT(client->StartPlayImage(0x80), 0);  // not logged in
    EXPECT_TRUE(recorder.Commands().empty());
}

// A client whose receiver can take the PC's sound, and that a receiver
// handed one connection for it.
class AudioClient : public CQKVRXClientEx {
public:
    using CQKVRXClientEx::CQKVRXClientEx;
    // The library's threads end while this object is still whole.
    ~AudioClient() override { Shutdown(); }
    bool HasFbfBit20() override { return true; }
    platform::SocketHandle TakeAuxSocket() override {
        return std::exchange(auxSocket, platform::kInvalidSocket);
    }
    platform::SocketHandle auxSocket = 77;
};

TEST_F(ClientAdapterSimTest, FullScreenSoundUsesTheReceiversConnectionOnceThenItsAddress) {
    std::vector<std::string> calls;
    AudioModule module;
    module.start = [&](const std::string& address, int port, int rate, int channels, int bits,
                       int bufferBytes) {
        calls.push_back("start " + address + ":" + std::to_string(port) + " " +
                        std::to_string(rate) + "/" + std::to_string(channels) + "/" +
                        std::to_string(bits) + " " + std::to_string(bufferBytes));
        return 0;
    };
    module.startWithSocket = [&](platform::SocketHandle socket, int, int, int, int) {
        calls.push_back("socket " + std::to_string(socket));
        return 0;
    };
    module.stop = [&] { calls.push_back("stop"); };
    std::vector<long> videoStarts;
    module.setVideoStartTime = [&](long ms) {
        calls.push_back("time");
        videoStarts.push_back(ms);
    };
    auto audio = std::make_unique<AudioClient>(recorder.Poster());
    SimRig::Prepare(*audio);
    audio->SetImageCoding(2);
    audio->SetAudioModule(module);
    ASSERT_GE(audio->Login(facadetest::Ip(address.c_str()), "ann", "6049"), 0)
        << audio->GetErrorMessage();
    ASSERT_GE(audio->StartPlayImage(0x80), 0) << audio->GetErrorMessage();
    ASSERT_GE(audio->StartPlayImage(2), 0);  // a split position: no sound
    ASSERT_GE(audio->StartPlayImage(0x80), 0);
    ASSERT_GE(audio->StopPlayImage(), 0);
    const std::string buffer = std::to_string(audio->AudioBufferSize());
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "time", "socket 77", "stop",  // the split start stops the sound
                         "time", "start " + address + ":1688 44100/2/16 " + buffer, "stop"}));
    // Known whether or not the capture had taken its first picture yet.
    ASSERT_EQ(videoStarts.size(), 2u);
    for (const long ms : videoStarts) {
        EXPECT_GT(ms, 0);
    }
    audio.reset();
}

// The real audio module, found beside the program as the client loads it: a
// full-screen start to a receiver that can take sound streams the tone the
// PC plays over the connection the receiver opened; the stop ends it.
TEST_F(ClientAdapterSimTest, FullScreenStartStreamsThePcsSoundThroughTheModule) {
    if (!testsupport::PrivatePulseServer::Installed()) {
        GTEST_SKIP() << "no sound server installed";
    }
    testsupport::PrivatePulseServer server;
    ASSERT_TRUE(server.Running()) << server.Log();
    testsupport::ScopedEnv pulse("PULSE_SERVER", server.Address());
    testsupport::PulseTone tone(server.Address(), 1000);
    ASSERT_TRUE(tone.WaitPlaying());
    // Heard on the PC's output before the projection.
    ASSERT_GT(
        testsupport::ToneShare(testsupport::RecordPulse(server.Address(), "pemu_test.monitor", 300),
                               2, 0, 44100, 1000),
        0.3);
    testsupport::LoopbackPeer receiverSide;
    auto audio = std::make_unique<AudioClient>(recorder.Poster());
    ASSERT_TRUE(CQKVRXClientEx::LoadSonavel().Loaded());
    audio->auxSocket = receiverSide.ConnectAndAccept();
    ASSERT_NE(audio->auxSocket, platform::kInvalidSocket);
    SimRig::Prepare(*audio);
    audio->SetImageCoding(2);
    ASSERT_GE(audio->Login(facadetest::Ip(address.c_str()), "ann", "6049"), 0)
        << audio->GetErrorMessage();
    ASSERT_GE(audio->StartPlayImage(0x80), 0) << audio->GetErrorMessage();
    EXPECT_EQ(audio->auxSocket, platform::kInvalidSocket);  // handed over
    std::vector<int16_t> heard;
    for (uint32_t i = 0; i < 30; ++i) {
        auto packet = sonaveltest::ReadOnePacket(receiverSide.ClientFd());
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->sequence, i);
        if (i >= 15) {
            heard.insert(heard.end(), packet->samples.begin(), packet->samples.end());
        }
    }
    EXPECT_GT(testsupport::ToneShare(heard, 2, 0, 44100, 1000), 0.3);
    ASSERT_GE(audio->StopPlayImage(), 0);
    EXPECT_TRUE(sonaveltest::EndsWithin(receiverSide.ClientFd(), 2000));
    audio.reset();
}

// Without a sound server the projection goes on silently; the client's log
// says that the sound did not start and the module's line says why.
TEST_F(ClientAdapterSimTest, WithoutASoundServerTheProjectionGoesOnAndTheLogSaysWhy) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv pulse("PULSE_SERVER", "unix:" + dir.File("none"));
    Logger log;
    ASSERT_EQ(log.Open(dir.File("log").c_str(), LOG_DEBUG, false), 0);
    testsupport::LoopbackPeer receiverSide;
    auto audio = std::make_unique<AudioClient>(recorder.Poster());
    audio->SetLogger(&log);
    audio->auxSocket = receiverSide.ConnectAndAccept();
    SimRig::Prepare(*audio);
    audio->SetImageCoding(2);
    ASSERT_GE(audio->Login(facadetest::Ip(address.c_str()), "ann", "6049"), 0)
        << audio->GetErrorMessage();
    ASSERT_GE(audio->StartPlayImage(0x80), 0) << audio->GetErrorMessage();
    EXPECT_TRUE(rig.rx->WaitForMessages(1, 10000)) << rig.rx->Error();
    // The receiver's connection for the sound is closed.
    EXPECT_TRUE(sonaveltest::EndsWithin(receiverSide.ClientFd(), 2000));
    ASSERT_GE(audio->StopPlayImage(), 0);
    audio.reset();
    const std::string text = testsupport::ReadFile(dir.File("log"));
    EXPECT_NE(text.find("Start Audio Projection fail: -3"), std::string::npos) << text;
    EXPECT_NE(text.find("no sound server to capture from"), std::string::npos) << text;
}

// One receiver at a time, whatever client of the program holds the login:
// while another client (as a command-line action's) is logged in to the
// simulated receiver, the main client's sender server lets no other
// receiver in, with or without the code; a refused login or a logout lets
// it in again.
TEST_F(ClientAdapterSimTest, TheSenderServerLetsOneReceiverInWhateverClientLoggedIn) {
    const std::string serverAddress = testsupport::OwnLoopbackAddress(160, 0x1f);
    auto main = std::make_unique<CQKVRXClientEx>(recorder.Poster());
    main->SetListenAddress(facadetest::Ip(serverAddress.c_str()));
    main->SetLoginCode(SenderServer::kGivenLoginCode, "x");
    ASSERT_EQ(main->StartSenderServer(nullptr), 0) << main->GetErrorMessage();
    receiver_sim::SenderServerPeer::Config from;
    from.localAddress = "127.0.0.1";
    from.senderAddress = serverAddress;
    from.command.record.ipv4 = "127.0.0.1";
    // Whether a receiver that connects gets in with the code.
    auto getsIn = [&] {
        receiver_sim::SenderServerPeer peer(from);
        EXPECT_EQ(peer.ConnectCommand(SenderServer::kCommandPort), 0);
        // A receiver shut out may find its connection closed before its login
        // is written: the login then cannot go, and the verdict is the closing.
        const bool sent = peer.SendLogin("x");
        // Let in (its login answered 1), or shut out (its connection closed).
        EXPECT_TRUE(facadetest::WaitUntil(
            [&] { return peer.WaitLoginResult(0) == 1 || peer.Command().OpenConnections() == 0; }));
        const bool in = peer.WaitLoginResult(0) == 1;
        EXPECT_TRUE(sent || !in);
        EXPECT_EQ(peer.Command().OpenConnections(), in ? 1u : 0u);
        main->Logout();
        EXPECT_TRUE(facadetest::WaitUntil([&] { return main->GetStatus() == kVrxDisconnected; }));
        return in;
    };
    const uint32_t receiver = facadetest::Ip(address.c_str());
    const struct {
        const char* what;
        const char* code;  // the other client's login; null: it logs out
        bool receiverGetsIn;
    } rows[] = {
        {"logged in", "6049", false},
        {"logged out", nullptr, true},
        {"its code refused", "1111", true},
        {"logged in again", "6049", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.code) {
            client->Login(receiver, "ann", row.code);
        } else {
            client->Logout();
        }
        EXPECT_EQ(getsIn(), row.receiverGetsIn);
        EXPECT_EQ(rig.sim->sim->OpenConnections(), row.receiverGetsIn ? 0u : 1u);
    }
    main.reset();
}

}  // namespace
}  // namespace pemuapp
