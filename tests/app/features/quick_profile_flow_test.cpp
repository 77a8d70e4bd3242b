// The quick-profile flow over the fake window: what the profile choice's
// answer and the connect lead to (the result, the search page's status and
// its blink timer), and the access-point-client setup, whose acceptance
// closes the USB-sharing notice.
#include "app/features/quick_profile_flow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/features/usb_sharing.h"
#include "app/features/wifi_join.h"
#include "app/session/main_timers.h"
#include "platform/fake_wifi_provider.h"
#include "tests/app/features/fake_feature_host.h"
#include "tests/support/TempDir.h"
#include "ui/dialogs/access_point_scan.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace {

using featuretest::FakeFeatureHost;
using pemuapp::QuickProfileFlow;

// The engine's own client, never connected.
class IdleClient final : public VRXClient {
public:
    // Calls Shutdown before the base destructor runs.
    ~IdleClient() override { Shutdown(); }
};

class QuickProfileFlowTest : public testing::Test {
protected:
    void SetUp() override {
        // Binary mode writes each "\n" unchanged.
        std::ofstream(Path(), std::ios::binary)
            << "[1]\nProfileName=Office\nServerIP=10.0.0.7\nUserName=ann\n";
    }
    std::string Path() const { return dir.File("profile.ini"); }

    testsupport::TempDir dir;
    FakeFeatureHost host;
    IdleClient mainClient;
};

// The result is 0 only when the connect was reached, -1 for a cancel and the ordinary failures,
// and -2 when the host is exiting. A status is recorded only where the connect ran with an address
// and a client, and the blink stays armed in every row except a cancel and a reached connect.
TEST_F(QuickProfileFlowTest, TheChoiceAndTheConnectDecideTheResultAndTheStatus) {
    const struct {
        const char* what;
        int answer;
        const char* address;  // typed into the choice
        bool reached, mainClient, exiting;
        int result;
        std::vector<uint32_t> statuses;
        bool blinkArmed;  // the search page's blink still runs
    } rows[] = {
        {"cancelled", ui::kIdCancel, "10.0.0.9", false, true, false, -1, {}, false},
        {"reached", ui::kIdOk, "10.0.0.9", true, true, false, 0, {pemuapp::kConnectReached}, false},
        {"not reached",
         ui::kIdOk,
         "10.0.0.9",
         false,
         true,
         false,
         -1,
         {pemuapp::kConnectFailed},
         true},
        {"no address to try", ui::kIdOk, "", false, true, false, -1, {}, true},
        {"no client to try with", ui::kIdOk, "10.0.0.9", false, false, false, -1, {}, true},
        {"the program ends meanwhile",
         ui::kIdOk,
         "10.0.0.9",
         false,
         true,
         true,
         -2,
         {pemuapp::kConnectFailed},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // This local host shadows the fixture's, so every row starts with fresh timers, connects
        // and statuses.
        FakeFeatureHost host;
        host.client = row.mainClient ? &mainClient : nullptr;
        host.connectSucceeds = row.reached;
        host.exiting = row.exiting;
        // Arms the progress timer as an open search page would, so the test can see whether the
        // flow stops it.
        host.SetTimer(pemuapp::kTimerSearchAnim, 500);  // the search page's progress
        std::string preset;
        // preset captures the profile name the choice shows before any edit; only serverIp is
        // changed, and the empty address of one row tests an Ok with nothing to try.
        host.runner.ThenType(18, row.answer, [&](ui::ModalDialog& d) {
            auto& dlg = static_cast<ui::CQKCommonDlg&>(d);
            preset = dlg.CurrentProfile().name;
            dlg.CurrentProfile().serverIp = row.address;
        });
        QuickProfileFlow flow(host, host, {.profilePath = Path()});
        EXPECT_EQ(flow.RunQuickProfile(), row.result);
        EXPECT_EQ(preset, "Office");  // the file's current profile
        // ProfileChosen follows the answer alone, even when the connect afterwards fails.
        EXPECT_EQ(flow.ProfileChosen(), row.answer == ui::kIdOk);
        EXPECT_EQ(host.connects.size(), row.answer == ui::kIdOk ? 1u : 0u);
        EXPECT_EQ(host.connectStatuses, row.statuses);
        EXPECT_EQ(host.timers.contains(pemuapp::kTimerSearchBlink), row.blinkArmed);
        // The progress gives way to the blink once a profile is chosen.
        EXPECT_EQ(host.timers.contains(pemuapp::kTimerSearchAnim), row.answer != ui::kIdOk);
        EXPECT_EQ(host.runner.Unexpected(), 0);
    }
}

TEST_F(QuickProfileFlowTest, AnAcceptedApClientSetupClosesTheUsbNoticeAndWaitsForTheReboot) {
    host.connection.name = "Hall 9";
    // One fixture host serves both answers. The net-quality timer is re-armed on each pass, and
    // the post count is taken before the call, so what Ok did cannot leak into the Cancel checks.
    for (const int answer : {ui::kIdOk, ui::kIdCancel}) {
        SCOPED_TRACE(answer);
        host.SetTimer(pemuapp::kTimerNetQuality, 1000);
        host.runner.ThenType(21, answer);
        QuickProfileFlow flow(host, host, {.profilePath = Path()});
        const size_t posted = host.Posted().size();
        flow.OnApClientSetup();
        // Stops here if no dialog was recorded, since back() on an empty list would be undefined.
        ASSERT_FALSE(host.runner.Records().empty());
        EXPECT_EQ(host.runner.Records().back().title, "AP-Client Setup");
        const bool ok = answer == ui::kIdOk;
        // Ok leaves an exit pending and stops the net-quality timer; Cancel keeps the timer and
        // posts nothing.
        EXPECT_EQ(flow.ExitPending(), ok);
        EXPECT_EQ(host.timers.contains(pemuapp::kTimerNetQuality), !ok);
        EXPECT_EQ(host.Posted().size(), posted + (ok ? 1 : 0));
        if (ok) {
            EXPECT_EQ(host.Posted().back(), pemuapp::kCmdCloseUsbNotice);
        }
    }
    EXPECT_EQ(host.runner.Unexpected(), 0);
}

// Builds a secured access point on wlan0; only ssid and signal vary between calls.
platform::WifiAccessPoint Point(std::string ssid, int signal) {
    platform::WifiAccessPoint ap;
    ap.ssid = std::move(ssid);
    ap.signal = signal;
    ap.authentication = 6;
    ap.interfaceName = "wlan0";
    ap.secured = true;
    return ap;
}

// The menu's join: the user picks the network of `ssid` in the choice and
// types `key`.
void PickAndType(FakeFeatureHost& host, const std::string& ssid, const std::string& key) {
    // Scripts two dialogs in order: the choice, type 1, and then the key box, type 4. The choice
    // refills its shown list and selects the row whose ssid matches, so the test does not depend
    // on the shown order; if nothing matches, no row is selected.
    host.runner.ThenType(1, ui::kIdOk, [ssid](ui::ModalDialog& d) {
        auto& box = static_cast<ui::CQKCommonDlg&>(d);
        ui::RefillAccessPointList(box, nullptr, false);
        for (size_t row = 0; row < box.ShownAccessPoints().size(); ++row) {
            if (box.ShownAccessPoints()[row].ssid == ssid) {
                box.SetSelectedRow(static_cast<int>(row));
            }
        }
    });
    host.runner.ThenType(4, ui::kIdOk, [key](ui::ModalDialog& d) {
        static_cast<ui::CQKCommonDlg&>(d).SetEnteredKey(key);
    });
}

// Two joins from the menu in one run remember the network used before the
// first (the settings file is read back), and the exit brings the PC back
// to it and leaves the restore values neutral.
TEST_F(QuickProfileFlowTest, MenuJoinsRememberTheFirstNetworkAndTheExitGivesItBack) {
    // Two access points are visible, and the PC starts on Home Net.
    platform::FakeWifiProvider pc{{Point("RX-Hall", 60), Point("RX-Room1", 80)}};
    pc.currentNetwork = "Home Net";
    QuickProfileFlow flow(host, host, {.profilePath = Path(), .wifi = &pc, .wifiSettleMs = 0});
    PickAndType(host, "RX-Room1", "room-key-1");
    EXPECT_EQ(flow.JoinChosenAccessPoint(), pemuapp::kJoinFinished);
    PickAndType(host, "RX-Hall", "hall-key-22");
    EXPECT_EQ(flow.JoinChosenAccessPoint(), pemuapp::kJoinFinished);
    ASSERT_EQ(pc.Joins().size(), 2u);
    EXPECT_EQ(pc.Joins()[1].ssid, "RX-Hall");
    EXPECT_EQ(pc.Joins()[1].key, "hall-key-22");
    // Checked after both joins: oldNTName still holds the network from before the first join,
    // while SelectAPName follows the latest one.
    EXPECT_EQ(host.written["oldNTName"], "Home Net");
    EXPECT_EQ(host.written["SelectAPName"], "RX-Hall");
    EXPECT_EQ(host.written["isRestore"], "1");
    EXPECT_EQ(flow.CurrentQuickProfile().ssid, "RX-Hall");
    // One entry per finished join.
    EXPECT_EQ(host.wifiJoined, (std::vector<bool>{true, true}));

    flow.RestoreWifiAtExit();
    using Return = platform::FakeWifiProvider::Return;
    // A single Return brings wlan0 from RX-Hall, the network left, back to Home Net.
    EXPECT_EQ(pc.Returns(), (std::vector<Return>{{"wlan0", "Home Net", "RX-Hall"}}));
    EXPECT_EQ(pc.CurrentNetwork(), "Home Net");
    for (const char* key : {"SelectAPName", "oldAPName", "oldNTName"}) {
        EXPECT_EQ(host.written[key], "") << key;
    }
    EXPECT_EQ(host.written["isRestore"], "0");
    EXPECT_EQ(host.written["isZERIFlag"], "0");
    EXPECT_EQ(pc.Restores(), 1);
    EXPECT_EQ(host.runner.Unexpected(), 0);
}

// Cancel in the choice or in the key box joins nothing and stores nothing.
TEST_F(QuickProfileFlowTest, ACancelledMenuJoinChangesNothingStored) {
    // Cancel in the choice returns 0. Cancel in the key box, after row 0 has been chosen, returns
    // kJoinKeyCancelled.
    for (const bool inKeyBox : {false, true}) {
        SCOPED_TRACE(inKeyBox ? "key box" : "choice");
        // A fresh host per case, so written and wifiJoined start empty.
        FakeFeatureHost host;
        platform::FakeWifiProvider pc{{Point("RX-Room1", 80)}};
        pc.currentNetwork = "Home Net";
        QuickProfileFlow flow(host, host, {.profilePath = Path(), .wifi = &pc});
        if (inKeyBox) {
            host.runner.ThenType(1, ui::kIdOk, [](ui::ModalDialog& d) {
                auto& box = static_cast<ui::CQKCommonDlg&>(d);
                ui::RefillAccessPointList(box, nullptr, false);
                box.SetSelectedRow(0);
            });
        }
        // The cancelling dialog is the key box (type 4) or the choice itself (type 1).
        host.runner.ThenType(inKeyBox ? 4 : 1, ui::kIdCancel);
        EXPECT_EQ(flow.JoinChosenAccessPoint(), inKeyBox ? pemuapp::kJoinKeyCancelled : 0);
        EXPECT_TRUE(pc.Joins().empty());
        EXPECT_TRUE(host.written.empty());
        EXPECT_TRUE(host.wifiJoined.empty());
        // Nothing was joined: the exit has nothing to give back.
        flow.RestoreWifiAtExit();
        EXPECT_TRUE(pc.Returns().empty());
        EXPECT_EQ(host.runner.Unexpected(), 0);
    }
}

}  // namespace
