// A click on this PC's own tile, the way the program takes it: the main
// window, its engine, session and features as the program wires them, on
// the headless window layer, with a real client against the receiver
// simulator (its conference lists this PC) and the simulated receiver's USB
// side. Before the start request leaves, the conference has been read again
// and the USB devices are shared; afterwards the session projects.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mainwnd/attached_features.h"
#include "app/mainwnd/main_dlg.h"
#include "app/mainwnd/main_window.h"
#include "platform/fake_clock.h"
#include "platform/window/headless_backend.h"
#include "tests/app/client/sim_rig.h"
#include "tests/app/features/usb_sharing_rig.h"
#include "tests/receiver/command/CommandWire.h"
#include "tests/receiver/conference/ConferenceReply.h"
#include "tests/support/SkinFolders.h"
#include "tests/support/TempDir.h"
#include "tests/ui/dialogs/scripted_dialog_runner.h"
#include "ui/dialogs/cqk_common_dlg.h"

namespace pemuapp {
namespace {

namespace wire = receiver_sim::wire;
namespace zamp = receiver_sim::zampwire;

constexpr uint32_t kThisPc = 0x0A000005;  // 10.0.0.5, host order
constexpr int kLeft = 200, kTop = 100;

// The main client: it notes, as each start request leaves, what the
// receiver had been asked for and what was shared by then.
class NotingClient final : public CQKVRXClientEx {
public:
    ~NotingClient() override { Shutdown(); }
    int StartPlayImage(uint8_t mode) override {
        if (onStart) {
            onStart();
        }
        return CQKVRXClientEx::StartPlayImage(mode);
    }
    std::function<void()> onStart;
};

// How many forwarded requests of the simulator carry `text`.
size_t ForwardedWith(const facadetest::SimReceiver& sim, const std::string& text) {
    size_t n = 0;
    for (const receiver_sim::ReceivedFrame& f : sim.sim->Frames()) {
        const std::string payload(f.frame.payload.begin(), f.frame.payload.end());
        if (f.frame.code == wire::kForwardMessage && payload.find(text) != std::string::npos) {
            ++n;
        }
    }
    return n;
}

class OwnTileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.ok);
        ASSERT_TRUE(usb.ok);
        auto backend = std::make_unique<platform::HeadlessBackend>(platform::Rect{0, 0, 1280, 800});
        headless = backend.get();
        wm = platform::WindowManager::Create(std::move(backend), &clock);
        ASSERT_NE(wm, nullptr);
        headless->SetIdleHandler([this](int timeoutMs) {
            if (timeoutMs >= 0) {
                clock.Advance(static_cast<uint64_t>(timeoutMs));
            }
        });
        MainWindowHooks hooks;
        hooks.ownAddresses = [] { return std::vector<uint32_t>{htonl(kThisPc)}; };
        page = std::make_unique<MainWindow>(*wm, std::move(hooks));
        CQKinMainDlg::Services services;
        services.paths = SenderPaths::Under(dir.File("config"), dir.File("data"));
        services.runner = &boxes;
        services.userName = "ann";
        services.writeAppLog = false;
        services.skinFolder = testsupport::TestSkinFolder();
        services.settings.codecType = kCodecJpeg;
        services.makeClient = [this]() -> std::unique_ptr<CQKVRXClientEx> {
            auto c = std::make_unique<NotingClient>();
            SimRig::Prepare(*c);
            if (!client) {
                client = c.get();
            }
            return c;
        };
        engine = std::make_unique<CQKinMainDlg>(*wm, *page, std::move(services));
        FeatureOptions options;
        options.usbControl = &usb.control;
        options.usb = usb.config;
        options.thumbnailFolder = dir.File("thumbnails");
        wiring = std::make_unique<AttachedFeatures>(*wm, *engine, *page, std::move(options));
        ASSERT_TRUE(engine->Create());
        ASSERT_NE(client, nullptr);
        // The start-up steps stay out of the way; the events reach the
        // window as they do once it is up.
        wm->KillTimer(engine->Window(), kTimerKeepHidden);
        wm->KillTimer(engine->Window(), kTimerStartPause);
        client->SetEventTarget(engine->Window(), kMainDialogTargetName);
        wm->Move(engine->Window(), platform::Rect::FromXywh(kLeft, kTop, 526, 230));
        wm->Show(engine->Window(), true);
        Pump();
    }
    void TearDown() override {
        wiring.reset();
        engine.reset();
        page.reset();
        wm.reset();
    }
    void Pump() { wm->PumpPending(platform::PumpKind::kAll); }
    // A click of its own at client (x, y), after the widgets' hover time.
    void ClickAt(int x, int y) {
        headless->MoveMouse({kLeft + x, kTop + y});
        Pump();
        clock.Advance(1000);
        Pump();
        headless->Click(platform::MouseButton::kLeft, {kLeft + x, kTop + y});
        Pump();
    }

    testsupport::TempDir dir;
    SimRig rig{1};
    featuretest::UsbSharingRig usb{dir.Path(), rig.address.c_str()};
    platform::FakeClock clock{100000};
    platform::HeadlessBackend* headless = nullptr;
    std::unique_ptr<platform::WindowManager> wm;
    ui::ScriptedDialogRunner boxes;
    std::unique_ptr<MainWindow> page;
    std::unique_ptr<CQKinMainDlg> engine;
    std::unique_ptr<AttachedFeatures> wiring;
    NotingClient* client = nullptr;
};

TEST_F(OwnTileTest, AClickReadsTheConferenceSharesTheDevicesThenStartsTheProjection) {
    // The receiver's senders: another PC projecting, and this PC.
    rig.sim->sim->SetReply(
        wire::kForwardMessage,
        receiver_sim::Reply::Answer(receiver_sim::ConferenceAnswer(
            {{"Lectern", 0x0A000002, 1, "", 60, 70}, {"This PC", kThisPc, 0, "", 60, 70}})));
    boxes.ThenType(6, ui::kIdOk, [](ui::ModalDialog& d) {
        static_cast<ui::CQKCommonDlg&>(d).SetLoginCode("6049");
    });
    // The please-wait notice of the devices being shared.
    boxes.ThenType(26, ui::kIdOk);
    ASSERT_TRUE(engine->Session().LoginToReceiver(rig.address));
    ASSERT_EQ(engine->Session().State(), SessionState::kLoggedIn);
    wiring->Features().RefreshSenderStatus();  // the tiles of the conference as it is
    ASSERT_EQ(page->Positions().size(), 2u);
    ASSERT_TRUE(page->Connected());

    const size_t readsBefore = ForwardedWith(*rig.sim, "GET_CONFERENCE_INFO");
    size_t readsAtStart = 0, bindsAtStart = 0;
    int starts = 0;
    client->onStart = [&] {
        ++starts;
        readsAtStart = ForwardedWith(*rig.sim, "GET_CONFERENCE_INFO");
        bindsAtStart = usb.sim.CountOf(zamp::kBindReq);
    };
    ClickAt(360, 100);  // the second tile: this PC's
    client->onStart = nullptr;

    ASSERT_EQ(starts, 1) << "the own tile's click started no projection (or two)";
    EXPECT_EQ(readsAtStart, readsBefore + 1)
        << "the projection started on the last refresh's tiles";
    EXPECT_EQ(bindsAtStart, 1u) << "the devices were not shared before the start";
    EXPECT_TRUE(wiring->Features().IsUsbSharingOn());
    EXPECT_EQ(engine->Session().State(), SessionState::kProjecting);
    EXPECT_EQ(client->GetStatus(), kVrxProjecting);
    EXPECT_EQ(page->Positions()[1].state, kPositionProjecting);
    EXPECT_EQ(boxes.Unexpected(), 0);
    EXPECT_TRUE(usb.sim.ProtocolErrors().empty());
}

}  // namespace
}  // namespace pemuapp
