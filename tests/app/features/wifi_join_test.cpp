// The Wi-Fi join flow on the fake provider, with scripted dialogs: which
// result each path gives, what is remembered for the restore, and what the
// provider is asked to join.
#include "app/features/wifi_join.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/fake_clock.h"
#include "platform/fake_wifi_provider.h"
#include "tests/ui/dialogs/scripted_dialog_runner.h"
#include "ui/dialogs/access_point_scan.h"
#include "ui/dialogs/list_sorting.h"

namespace pemuapp {
namespace {

using platform::WifiAccessPoint;

// Builds a fake access point on wlan0. The default authentication 6 is the value the key-kind test
// maps to kind 6, and any authentication of 0 or above marks the point secured, so in the
// fixture's list only cafe (-1) is unsecured.
WifiAccessPoint Ap(std::string ssid, int signal, int auth = 6) {
    WifiAccessPoint ap;
    ap.ssid = std::move(ssid);
    ap.signal = signal;
    ap.authentication = auth;
    ap.interfaceName = "wlan0";
    ap.secured = auth >= 0;
    return ap;
}

// The access-point box fills its list as it does when it opens, and the
// user picks `row` of it.
void PickShownRow(ui::ModalDialog& d, int row) {
    // The cast relies on the runner handing the access-point box as a CQKCommonDlg.
    // RefillAccessPointList must run first, because the selected row indexes the list the box
    // fills, not the provider's raw order.
    auto& box = static_cast<ui::CQKCommonDlg&>(d);
    ui::RefillAccessPointList(box, nullptr, false);
    box.SetSelectedRow(row);
}

// Each test gets a fresh fake provider holding three points, a scripted dialog runner and an
// in-memory settings map. Context wires all of them into a WifiJoinContext.
class WifiJoinTest : public testing::Test {
protected:
    WifiJoinContext Context() {
        WifiJoinContext c;
        c.wifi = &wifi;
        // A key that was never set reads as an empty string, so a test sees "" for it rather than
        // a failure.
        c.readSetting = [this](const std::string& k) {
            auto it = settings.find(k);
            return it == settings.end() ? std::string() : it->second;
        };
        c.writeSetting = [this](const std::string& k, const std::string& v) {
            settings[k] = v;
            // writes counts every write per key, so a test can tell a single write from a second
            // write of the same value.
            ++writes[k];
        };
        c.env.runner = &runner;
        // pump only counts calls here. The three waits are zeroed so they take no time, unless a
        // test sets the k...Ms constants back, as the clock test does.
        c.pump = [this](uint32_t) { ++pumps; };
        c.log = [this](const std::string& line) { logLines.push_back(line); };
        c.addressWaitMs = 0;
        c.lanCheckMs = 0;
        c.settleMs = 0;
        return c;
    }
    // The access-point box picks `row` of the list it shows, the key box
    // answers with `key`.
    void PickRow(int row, std::string key) {
        // Dialog type 1 is the access-point box and type 4 the key box, queued in that order. The
        // key answer is used only if the flow opens the key box after the pick.
        runner.ThenType(1, ui::kIdOk, [row](ui::ModalDialog& d) { PickShownRow(d, row); });
        runner.ThenType(4, ui::kIdOk, [key](ui::ModalDialog& d) {
            static_cast<ui::CQKCommonDlg&>(d).SetEnteredKey(key);
        });
    }

    // Sorted by quality the list reads RX-Room1 (80), home (40), cafe (10). So row 0 is RX-Room1
    // and row 1 is home.
    platform::FakeWifiProvider wifi{{Ap("home", 40), Ap("RX-Room1", 80), Ap("cafe", 10, -1)}};
    ui::ScriptedDialogRunner runner;
    std::map<std::string, std::string> settings;
    std::map<std::string, int> writes;
    std::vector<std::string> logLines;
    int pumps = 0;
};

// A profile starts a join only when auto Wi-Fi is on and the profile names a network other than
// the kExistingNetwork marker. Each of the three false rows breaks one of these conditions.
TEST(WifiJoinRules, ExistingNetworkAndAutoWifi) {
    EXPECT_TRUE(ProfileStartsJoin(true, "RX-Room1"));
    EXPECT_FALSE(ProfileStartsJoin(true, kExistingNetwork));
    EXPECT_FALSE(ProfileStartsJoin(true, ""));
    EXPECT_FALSE(ProfileStartsJoin(false, "RX-Room1"));
}

// Traced: d (90) comes first, then b (70). The tie at 50 comes out c before a, so the later-listed
// of two equal points goes first. e (10) is last, and an empty input gives an empty result.
TEST(WifiJoinRules, StrongestFirstAndEqualQualityBeforeThoseListed) {
    const std::vector<WifiAccessPoint> sorted =
        SortByQuality({Ap("a", 50), Ap("b", 70), Ap("c", 50), Ap("d", 90), Ap("e", 10)});
    std::vector<std::string> names;
    for (const WifiAccessPoint& ap : sorted) {
        names.push_back(ap.ssid);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"d", "b", "c", "a", "e"}));
    EXPECT_TRUE(SortByQuality({}).empty());
}

// Authentication values fall into three key kinds. 0, 2, 8 and -1 give 0; 3 to 5 give 3; 6 and 7
// give 6.
TEST(WifiJoinRules, KeyKinds) {
    const std::pair<int, int> cases[] = {{0, 0}, {2, 0}, {3, 3}, {4, 3}, {5, 3},
                                         {6, 6}, {7, 6}, {8, 0}, {-1, 0}};
    for (auto [auth, kind] : cases) {
        EXPECT_EQ(KeyKindOf(auth), kind) << auth;
    }
}

// Both service states end the flow with their own result code. The checks after the loop show no
// counted provider call, join, setting or dialog across both runs.
TEST_F(WifiJoinTest, ServiceStatesMapToTheirResultsBeforeAnythingChanges) {
    const std::pair<platform::WifiServiceState, int> cases[] = {
        {platform::WifiServiceState::kNotManaged, kJoinNotManaged},
        {platform::WifiServiceState::kQueryFailed, kJoinNotifyFailed}};
    for (auto [state, result] : cases) {
        wifi.serviceState = state;
        ui::ConnectionProfile profile;
        WifiJoinFlow flow(Context());
        EXPECT_EQ(flow.ChooseAndJoin(false, profile), result);
    }
    EXPECT_EQ(wifi.Calls(), 0);
    EXPECT_TRUE(wifi.Joins().empty());
    EXPECT_TRUE(settings.empty());
    EXPECT_TRUE(runner.Records().empty());
}

TEST_F(WifiJoinTest, TheChosenNetworkIsJoinedWithTheEnteredKeyAndRemembered) {
    wifi.currentNetwork = "home";
    PickRow(0, "s3cret-key");  // sorted: RX-Room1 first
    ui::ConnectionProfile profile;
    // The join ends only after the window has pumped once, whatever the
    // worker's speed.
    wifi.HoldJoins();
    WifiJoinContext context = Context();
    context.pump = [this](uint32_t) {
        ++pumps;
        wifi.ReleaseJoins();
    };
    WifiJoinFlow flow(context);
    EXPECT_EQ(flow.ChooseAndJoin(false, profile), kJoinFinished);
    ASSERT_EQ(wifi.Joins().size(), 1u);
    EXPECT_EQ(wifi.Joins()[0].ssid, "RX-Room1");
    EXPECT_EQ(wifi.Joins()[0].key, "s3cret-key");
    EXPECT_EQ(wifi.Joins()[0].interfaceName, "wlan0");
    EXPECT_EQ(profile.ssid, "RX-Room1");
    // One join leaves the chosen network in SelectAPName. For a later restore it also stores the
    // network and interface in use before, with both restore flags set to "1".
    EXPECT_EQ(settings["SelectAPName"], "RX-Room1");
    EXPECT_EQ(settings["oldNTName"], "home");
    EXPECT_EQ(settings["oldAPName"], "wlan0");
    EXPECT_EQ(settings["isRestore"], "1");
    EXPECT_EQ(settings["isZERIFlag"], "1");
    EXPECT_TRUE(flow.JoinAttempted());
    EXPECT_GT(pumps, 0);
    // No log line may contain the entered key.
    for (const std::string& line : logLines) {
        EXPECT_EQ(line.find("s3cret-key"), std::string::npos) << line;
    }
}

// The box drops hidden networks and may be sorted by name: the network the
// user picks there is the one joined, with the key typed for it.
TEST_F(WifiJoinTest, TheNetworkPickedInTheBoxIsJoinedWhateverItsListShows) {
    // The pick is made by SSID over the rows the box actually shows. The joined network must
    // therefore be home both in quality order and in name order, and with the nameless point at 60
    // in the list.
    for (bool sortedByName : {false, true}) {
        platform::FakeWifiProvider seen{
            {Ap("RX-Room1", 80), Ap("", 60), Ap("home", 40), Ap("cafe", 10, -1)}};
        runner.ThenType(1, ui::kIdOk, [sortedByName](ui::ModalDialog& d) {
            auto& box = static_cast<ui::CQKCommonDlg&>(d);
            ui::RefillAccessPointList(box, nullptr, false);
            if (sortedByName) {
                ui::SortAccessPointsBySsid(box.ShownAccessPoints(), false);
            }
            const auto& rows = box.ShownAccessPoints();
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i].ssid == "home") {
                    box.SetSelectedRow(static_cast<int>(i));
                }
            }
        });
        runner.ThenType(4, ui::kIdOk, [](ui::ModalDialog& d) {
            static_cast<ui::CQKCommonDlg&>(d).SetEnteredKey("home-key-1");
        });
        WifiJoinContext context = Context();
        context.wifi = &seen;
        ui::ConnectionProfile profile;
        EXPECT_EQ(WifiJoinFlow(context).ChooseAndJoin(false, profile), kJoinFinished)
            << sortedByName;
        ASSERT_EQ(seen.Joins().size(), 1u) << sortedByName;
        EXPECT_EQ(seen.Joins()[0].ssid, "home") << sortedByName;
        EXPECT_EQ(seen.Joins()[0].key, "home-key-1") << sortedByName;
        // Authentication 6 is home's own value from Ap's default, so the join carries the picked
        // point's values.
        EXPECT_EQ(seen.Joins()[0].authentication, 6) << sortedByName;
        EXPECT_EQ(profile.ssid, "home") << sortedByName;
    }
}

// The first join moves from home to RX-Room1 and writes the restore keys. The second moves back to
// home and leaves oldNTName and isZERIFlag at one write each, while SelectAPName is written twice.
TEST_F(WifiJoinTest, RestoreKeysAreWrittenOnlyAtTheFirstJoin) {
    wifi.currentNetwork = "home";
    PickRow(0, "k1");
    ui::ConnectionProfile profile;
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(false, profile), kJoinFinished);
    // Now on RX-Room1; the second join goes to "home" and must keep the
    // first remembered network.
    PickRow(1, "k2");
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(false, profile), kJoinFinished);
    EXPECT_EQ(wifi.Joins().size(), 2u);
    EXPECT_EQ(settings["oldNTName"], "home");
    EXPECT_EQ(writes["oldNTName"], 1);
    EXPECT_EQ(writes["isZERIFlag"], 1);
    EXPECT_EQ(settings["SelectAPName"], "home");
    EXPECT_EQ(writes["SelectAPName"], 2);

    // Restore: nothing while a network is remembered; after the reset the
    // service is given back.
    WifiJoinFlow flow(Context());
    // While isZERIFlag is "1", RestoreService returns 0 and the provider counts no restore. After
    // ResetRestoreKeys sets the flag to "0", the same call returns 1 and one restore is counted.
    EXPECT_EQ(flow.RestoreService(), 0);
    EXPECT_EQ(wifi.Restores(), 0);
    flow.ResetRestoreKeys();
    EXPECT_EQ(settings["isZERIFlag"], "0");
    EXPECT_EQ(flow.RestoreService(), 1);
    EXPECT_EQ(wifi.Restores(), 1);
}

TEST_F(WifiJoinTest, TheNetworkInUseGivesInUseWithoutAJoin) {
    // Picking the network already in use gives kJoinNetworkInUse with no join and no restore flag
    // written. A profile naming that network gives the same.
    wifi.currentNetwork = "RX-Room1";
    PickRow(0, "whatever");
    ui::ConnectionProfile profile;
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(false, profile), kJoinNetworkInUse);
    EXPECT_TRUE(wifi.Joins().empty());
    EXPECT_EQ(settings.count("isZERIFlag"), 0u);
    // The profile path too.
    profile.ssid = "RX-Room1";
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(true, profile), kJoinNetworkInUse);
    EXPECT_TRUE(wifi.Joins().empty());
}

TEST_F(WifiJoinTest, AFailedJoinStillEndsTheWaitWithFinishedAndLogsTheReason) {
    // A refused join still returns kJoinFinished. Its reason shows only in the single log line,
    // which holds both "failed" and "refused the key".
    wifi.joinSucceeds = false;
    PickRow(0, "k");
    ui::ConnectionProfile profile;
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(false, profile), kJoinFinished);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("failed"), std::string::npos);
    EXPECT_NE(logLines[0].find("refused the key"), std::string::npos);
}

TEST_F(WifiJoinTest, AnAddressWaitThatCannotBeSetUpGivesNotifyFailed) {
    // With the fake's address change set to -1 the address wait cannot be set up, and the flow
    // returns kJoinNotifyFailed instead of kJoinFinished.
    wifi.addressChange = -1;
    PickRow(0, "k");
    ui::ConnectionProfile profile;
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(false, profile), kJoinNotifyFailed);
}

// The join's waits run on the process clock, which here moves only while
// the window pumps: an adapter that has its address already waits the
// whole address time and is never watched; any other is watched, then
// checked at most four times a second apart, then settles.
TEST_F(WifiJoinTest, TheJoinWaitsOnTheClockAsItsAdapterNeeds) {
    // Per row: how many LAN checks the fake needs before it reports the LAN (0 means never), the
    // address waits and LAN checks the join must make, and the least clock time it may take.
    struct Case {
        const char* what;
        std::string adapterWithAddress;
        int lanAfterChecks;
        int addressWaits;
        int lanChecks;
        uint64_t leastElapsed;  // clock time the join took at least
    };
    const Case cases[] = {
        {"adapter known", "wlan0", 1, 0, 0, 13000},
        {"another adapter known", "eth0", 1, 1, 1, 1999},
        {"LAN at the third check", "", 3, 1, 3, 2000 + 1999},
        {"never on the LAN", "", 0, 1, 4, 3000 + 1999},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        platform::FakeClock clock;
        // For this row's scope the process clock is the fake. Each wait inside the flow therefore
        // sees time move only when pump advances it.
        platform::ScopedClockOverride useClock(clock);
        platform::FakeWifiProvider joiner{{Ap("RX-Room1", 80)}};
        joiner.adapterWithAddress = t.adapterWithAddress;
        joiner.lanAfterChecks = t.lanAfterChecks;
        WifiJoinContext context = Context();
        context.wifi = &joiner;
        context.addressWaitMs = kAddressWaitMs;
        context.lanCheckMs = kLanCheckMs;
        context.settleMs = kSettleMs;
        // Each pump moves the fake clock by the milliseconds asked for. The 1 ms real sleep lets
        // real time pass between pumps as well.
        context.pump = [&clock](uint32_t ms) {
            clock.Advance(ms);
            platform::SleepMs(1);
        };
        const uint64_t start = clock.NowMs();
        ui::ConnectionProfile profile;
        profile.ssid = "RX-Room1";
        profile.key = "k";
        EXPECT_EQ(WifiJoinFlow(context).ChooseAndJoin(true, profile), kJoinFinished);
        EXPECT_EQ(joiner.Joins().size(), 1u);
        EXPECT_EQ(joiner.AddressWaits(), t.addressWaits);
        EXPECT_EQ(joiner.LanChecks(), t.lanChecks);
        EXPECT_GE(clock.NowMs() - start, t.leastElapsed);
    }
}

// A cancelled access-point box returns 0. A pick followed by a cancelled key box returns
// kJoinKeyCancelled. An empty scan returns 0 with nothing queued, and Unexpected staying 0 shows
// it opened no dialog.
TEST_F(WifiJoinTest, CancelsAndEmptyLists) {
    ui::ConnectionProfile profile;
    runner.ThenType(1, ui::kIdCancel);
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(false, profile), 0);
    runner.ThenType(1, ui::kIdOk, [](ui::ModalDialog& d) { PickShownRow(d, 0); });
    runner.ThenType(4, ui::kIdCancel);
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(false, profile), kJoinKeyCancelled);
    wifi.SetPoints({});
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(false, profile), 0);
    EXPECT_TRUE(wifi.Joins().empty());
    EXPECT_EQ(runner.Unexpected(), 0);
}

TEST_F(WifiJoinTest, TheStoredKeyStandsBehindTheMask) {
    // The stored key is paired with RX-Room1. The key box opens showing kStoredKeyMask, and
    // entering the mask unchanged joins with the stored key.
    settings["WifiKeyByVornCipher"] = "stored-key";
    settings["DeviceNameByVornCipher"] = "RX-Room1";
    runner.ThenType(1, ui::kIdOk, [](ui::ModalDialog& d) { PickShownRow(d, 0); });
    std::string shown;
    runner.ThenType(4, ui::kIdOk, [&shown](ui::ModalDialog& d) {
        auto& box = static_cast<ui::CQKCommonDlg&>(d);
        shown = box.InitialText();
        box.SetEnteredKey(kStoredKeyMask);
    });
    ui::ConnectionProfile profile;
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(false, profile), kJoinFinished);
    ASSERT_EQ(wifi.Joins().size(), 1u);
    EXPECT_EQ(wifi.Joins()[0].key, "stored-key");
    EXPECT_EQ(shown, kStoredKeyMask);
    // Joining the stored key's network clears the stored pair.
    EXPECT_EQ(settings["WifiKeyByVornCipher"], "");
    EXPECT_EQ(settings["DeviceNameByVornCipher"], "");
}

TEST_F(WifiJoinTest, AProfileJoinsItsNetworkWithoutDialogs) {
    // A profile joins with its own SSID and key and the scanned point's authentication (6). The
    // empty runner record shows no dialog opened.
    ui::ConnectionProfile profile;
    profile.ssid = "RX-Room1";
    profile.key = "profile-key";
    EXPECT_EQ(WifiJoinFlow(Context()).ChooseAndJoin(true, profile), kJoinFinished);
    ASSERT_EQ(wifi.Joins().size(), 1u);
    EXPECT_EQ(wifi.Joins()[0].key, "profile-key");
    EXPECT_EQ(wifi.Joins()[0].authentication, 6);
    EXPECT_TRUE(runner.Records().empty());
}

// The key box comes only for a network that takes a key: an open one
// (the provider's open value, or none it knows) is joined without a key.
TEST_F(WifiJoinTest, OnlyANetworkThatTakesAKeyAsksForIt) {
    // WEP, WPA and WPA2 values ask for a key, and so does a secured point of unknown kind. An open
    // (1) or unknown (-1) unsecured point is joined with an empty key. StepsLeft 0 shows every
    // queued box was used.
    const struct {
        const char* what;
        int authentication;
        bool secured;
        bool asks;
    } rows[] = {{"open", 1, false, false}, {"unknown", -1, false, false},
                {"WEP", 0, false, true},   {"WPA", 3, false, true},
                {"WPA2", 6, true, true},   {"secured, kind unknown", -1, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WifiAccessPoint lobby = Ap("Lobby", 70, row.authentication);
        lobby.secured = row.secured;
        platform::FakeWifiProvider seen{{lobby}};
        runner.ThenType(1, ui::kIdOk, [](ui::ModalDialog& d) { PickShownRow(d, 0); });
        if (row.asks) {
            runner.ThenType(4, ui::kIdOk, [](ui::ModalDialog& d) {
                static_cast<ui::CQKCommonDlg&>(d).SetEnteredKey("lobby-key");
            });
        }
        WifiJoinContext context = Context();
        context.wifi = &seen;
        ui::ConnectionProfile profile;
        EXPECT_EQ(WifiJoinFlow(context).ChooseAndJoin(false, profile), kJoinFinished);
        ASSERT_EQ(seen.Joins().size(), 1u);
        EXPECT_EQ(seen.Joins()[0].key, row.asks ? "lobby-key" : "");
        EXPECT_EQ(runner.Unexpected(), 0);
        EXPECT_EQ(runner.StepsLeft(), 0u);
    }
}

// The choice lists only the networks the settings' prefixes name.
TEST_F(WifiJoinTest, TheChoiceListsTheNetworksOfTheFilterPrefixes) {
    std::vector<std::string> shown;
    // The box is cancelled after it lists, so nothing is joined or stored. With the filter
    // "RX-;ca" it shows RX-Room1 and cafe, the SSIDs starting with one of the prefixes, and drops
    // home.
    runner.ThenType(1, ui::kIdCancel, [&shown](ui::ModalDialog& d) {
        auto& box = static_cast<ui::CQKCommonDlg&>(d);
        ui::RefillAccessPointList(box, nullptr, box.ApFilterOn());
        for (const ui::AccessPointInfo& ap : box.ShownAccessPoints()) {
            shown.push_back(ap.ssid);
        }
    });
    WifiJoinContext context = Context();
    context.apFilter = "RX-;ca";
    ui::ConnectionProfile profile;
    EXPECT_EQ(WifiJoinFlow(context).ChooseAndJoin(false, profile), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"RX-Room1", "cafe"}));
    EXPECT_TRUE(settings.empty());
}

// The remembered network comes back when a restore is due and the PC is
// still on the network joined last; the restore values go back to neutral
// in every case but the one where nothing was due.
TEST_F(WifiJoinTest, TheNetworkUsedBeforeComesBackWhenItsRestoreIsDue) {
    using Return = platform::FakeWifiProvider::Return;
    // Each row gives the stored restore flag, the remembered network and the network the PC is on.
    // It also sets whether the way back succeeds, the expected result, the returns asked of the
    // provider and the network the PC ends on.
    const struct {
        const char* what;
        const char* isRestore;
        const char* previous;
        const char* onNow;  // the network the PC is on at the restore
        bool returnSucceeds;
        int result;
        std::vector<Return> returns;
        const char* onAfter;
    } rows[] = {
        {"nothing due", "0", "home", "RX-Room1", true, 0, {}, "RX-Room1"},
        {"due", "1", "home", "RX-Room1", true, 1, {{"wlan0", "home", "RX-Room1"}}, "home"},
        {"due, no Wi-Fi before", "1", "", "RX-Room1", true, 1, {{"wlan0", "", "RX-Room1"}}, ""},
        {"due, the PC moved on", "1", "home", "cafe", true, 0, {}, "cafe"},
        {"due, the way back fails",
         "1",
         "home",
         "RX-Room1",
         false,
         -1,
         {{"wlan0", "home", "RX-Room1"}},
         "RX-Room1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        platform::FakeWifiProvider pc;
        pc.currentNetwork = row.onNow;
        pc.returnSucceeds = row.returnSucceeds;
        // The settings are rebuilt as a join would leave them, with isRestore and isZERIFlag both
        // set to the row's due value and SelectAPName naming RX-Room1.
        settings = {{"isRestore", row.isRestore},
                    {"isZERIFlag", row.isRestore},
                    {"oldAPName", "wlan0"},
                    {"oldNTName", row.previous},
                    {"SelectAPName", "RX-Room1"}};
        logLines.clear();
        WifiJoinContext context = Context();
        context.wifi = &pc;
        WifiJoinFlow flow(context);
        // Traced for "due": the PC is on RX-Room1, so one return naming wlan0, home and RX-Room1
        // is asked, the result is 1 and the PC ends on home. When the PC has moved to cafe, the
        // result is 0 and no return is made.
        EXPECT_EQ(flow.ReturnToRememberedNetwork(), row.result);
        EXPECT_EQ(pc.Returns(), row.returns);
        EXPECT_EQ(pc.CurrentNetwork(), row.onAfter);
        // Whenever a restore was due, isRestore goes to "0" and oldNTName and SelectAPName are
        // emptied, even when no return was made or it failed. Only "nothing due" keeps them.
        const bool due = std::string(row.isRestore) == "1";
        EXPECT_EQ(settings["isRestore"], due ? "0" : row.isRestore);
        EXPECT_EQ(settings["oldNTName"], due ? "" : row.previous);
        EXPECT_EQ(settings["SelectAPName"], due ? "" : "RX-Room1");
        // Each return attempted writes one log line. A failed way back gives -1, and its line must
        // say "out of reach".
        EXPECT_EQ(logLines.size(), row.returns.size());
        if (row.result < 0) {
            ASSERT_FALSE(logLines.empty());
            EXPECT_NE(logLines[0].find("out of reach"), std::string::npos) << logLines[0];
        }
        // The service goes back to the system once nothing is remembered.
        EXPECT_EQ(flow.RestoreService(), 1);
    }
}

}  // namespace
}  // namespace pemuapp
