// The menu commands' table against a recording client and the fake window:
// the keys each command writes, the client calls in order, the restart only
// while projecting, a failed restart, and the edge cases of the settings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/main_window_features.h"
#include "app/features/menu_commands.h"
#include "platform/display/fake_display_settings.h"
#include "tests/app/features/fake_feature_host.h"
#include "tests/app/features/log_capture.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/ctv_expand_dlg.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace {

using featuretest::FakeFeatureHost;
using Writes = std::vector<std::pair<std::string, std::string>>;
using Calls = std::vector<std::string>;

// A client that records the projection calls the commands make.
class RecordingClient final : public VRXClient {
public:
    ~RecordingClient() override { Shutdown(); }

    // Each test sets the status. The play-image mode is always 3, so every restart records
    // "Start(3)", and 77 is the code a failed restart must pass to the error message.
    int GetStatus() override { return status; }
    uint8_t GetPlayImageMode() override { return 3; }
    // The comma records the call and then returns 0, so stopping never fails.
    int StopPlayImage() override { return Note("Stop"), 0; }
    // This records the mode and returns startResult, which the failed-restart test sets to -5.
    int StartPlayImage(uint8_t mode) override {
        Note("Start(" + std::to_string(mode) + ")");
        return startResult;
    }
    int GetErrorCode() override { return 77; }
    void SetJpegQuality(int q) override { Note("SetJpegQuality(" + std::to_string(q) + ")"); }
    // The scale is cut to an int in the record, so a cursor size of 2 shows as
    // "SetCursorScale(2)".
    void SetCursorScale(double s) override {
        Note("SetCursorScale(" + std::to_string(static_cast<int>(s)) + ")");
    }
    void SetImageCoding(int c) override { Note("SetImageCoding(" + std::to_string(c) + ")"); }
    // The three flags are ignored; only the size is recorded.
    int SetClientDisplay(int w, int h, bool, bool, bool) override {
        Note("SetClientDisplay(" + std::to_string(w) + "x" + std::to_string(h) + ")");
        return 0;
    }
    void SetDeOverscanOffset(int x, int y) override {
        Note("SetDeOverscanOffset(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void SetPreBufTime(uint16_t ms) override { Note("SetPreBufTime(" + std::to_string(ms) + ")"); }
    void SetCapLayer(bool on) override { Note(on ? "SetCapLayer(1)" : "SetCapLayer(0)"); }
    void SetScreenCapture(int s) override { Note("SetScreenCapture(" + std::to_string(s) + ")"); }
    // The record reads width x height + x + y, so the area {1280, 0, 1280, 720} shows as
    // "1280x720+1280+0".
    void SetCaptureArea(const CaptureArea& a) override {
        Note("SetCaptureArea(" + std::to_string(a.width) + "x" + std::to_string(a.height) + "+" +
             std::to_string(a.x) + "+" + std::to_string(a.y) + ")");
    }

    void Note(std::string call) { calls.push_back(std::move(call)); }

    int status = kVrxIdle;
    int startResult = 0;
    Calls calls;
};

// The types of the dialogs shown, in order.
std::vector<int> DialogTypes(FakeFeatureHost& host) {
    std::vector<int> types;
    for (const ui::DialogRecord& r : host.runner.Records()) {
        types.push_back(r.type);
    }
    return types;
}

// While projecting, some commands set their value and then stop and start the projection (JPEG
// quality, codec). Others set it between Stop and Start (resolution, pre-buffer time, TV offsets).
// The cursor size never restarts, and 2014 while projecting does nothing at all yet still counts
// as handled.
TEST(MenuCommandsTest, EachCommandWritesItsKeyAndRestartsOnlyWhileProjecting) {
    struct Row {
        uint32_t id;
        bool projecting;
        int startResult;
        Writes writes;
        Calls calls;
        std::vector<int> dialogs;
    } rows[] = {
        {2019, false, 0, {{"JpegQuality", "85"}}, {"SetJpegQuality(85)"}, {}},
        {2019, true, 0, {{"JpegQuality", "85"}}, {"SetJpegQuality(85)", "Stop", "Start(3)"}, {}},
        {2036, true, 0, {{"CursorSize", "2"}}, {"SetCursorScale(2)"}, {}},
        {2049, true, 0, {{"CodecType", "H264"}}, {"SetImageCoding(7)", "Stop", "Start(3)"}, {}},
        {2047, false, 0, {{"CodecType", "auto"}}, {"SetImageCoding(0)"}, {}},
        {2030, false, 0, {{"ResolutionMode", "Small"}}, {"SetClientDisplay(1280x720)"}, {}},
        {2031,
         true,
         0,
         {{"ResolutionMode", "Large"}},
         {"Stop", "SetClientDisplay(1920x1080)", "Start(3)"},
         {10}},
        {20228, false, 0, {{"SpeedyMode", "true"}}, {"SetPreBufTime(0)"}, {}},
        {2043, true, 0, {{"SpeedyMode", "true"}}, {"Stop", "SetPreBufTime(0)", "Start(3)"}, {}},
        {2025, false, 0, {{"AutoWifi", "false"}}, {}, {}},
        {2008, false, 0, {{"AutoPowerManager", "false"}}, {}, {}},
        {2027,
         true,
         0,
         {{"TVExpandWidth", "30"}, {"TVExpandHeight", "40"}},
         {"Stop", "SetDeOverscanOffset(30,40)", "Start(3)"},
         {ui::CTVExpandDlg::kRecordType}},
        {2014, true, 0, {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        FakeFeatureHost host;
        RecordingClient client;
        client.status = row.projecting ? kVrxProjecting : kVrxIdle;
        client.startResult = row.startResult;
        host.client = &client;
        // Every dialog is answered OK. Only the TV offset dialog has its offsets set first, so
        // that command writes 30 and 40 and passes them to the client.
        host.runner.Then(ui::kIdOk, [](ui::ModalDialog& d) {
            if (auto* tv = dynamic_cast<ui::CTVExpandDlg*>(&d)) {
                tv->SetHorizontalOffset(30);
                tv->SetVerticalOffset(40);
            }
        });
        pemuapp::MainWindowFeatures features(host, host);
        // OnCommand must claim every id in the table. Since start never fails here, no row resets
        // the projection.
        EXPECT_TRUE(features.OnCommand(row.id));
        EXPECT_EQ(host.writes, row.writes);
        EXPECT_EQ(client.calls, row.calls);
        EXPECT_EQ(DialogTypes(host), row.dialogs);
        EXPECT_EQ(host.projectionResets, 0);
    }
}

// The TV offset dialog is owned by the main window, like every dialog.
TEST(MenuCommandsTest, TheTvOffsetDialogIsOwnedByTheMainWindow) {
    FakeFeatureHost host;
    // The id is a distinct window id, so the owner check cannot pass merely because two default
    // ids match.
    host.mainWindowId = platform::WindowId::FromParts(7, 3);
    platform::WindowId owner;
    // The dialog is cancelled, so besides the owner the test also sees that a cancelled TV dialog
    // writes nothing.
    host.runner.Then(ui::kIdCancel, [&owner](ui::ModalDialog& d) {
        if (auto* tv = dynamic_cast<ui::CTVExpandDlg*>(&d)) {
            owner = tv->OwnerWindow();
        }
    });
    pemuapp::MenuCommands commands(host, host);
    EXPECT_TRUE(commands.OnCommand(2027));
    EXPECT_EQ(owner, host.mainWindowId);
    EXPECT_TRUE(host.writes.empty());
}

TEST(MenuCommandsTest, AFailedRestartLeavesTheWindowIdleAndShowsTheClientsError) {
    // Each id, run while projecting with a start that returns -5, must reset the projection once
    // and show the client's error code, 77, once.
    for (uint32_t id : {2018u, 2029u, 2048u, 2010u}) {
        SCOPED_TRACE(id);
        FakeFeatureHost host;
        RecordingClient client;
        client.status = kVrxProjecting;
        client.startResult = -5;
        host.client = &client;
        pemuapp::MenuCommands commands(host, host);
        EXPECT_TRUE(commands.OnCommand(id));
        EXPECT_EQ(host.projectionResets, 1);
        EXPECT_EQ(host.errorMessages, std::vector<int>{77});
    }
}

TEST(MenuCommandsTest, SettingsEdgeCases) {
    FakeFeatureHost host;
    RecordingClient client;
    host.client = &client;
    pemuapp::MenuCommands commands(host, host);
    // An id the table does not know is reported as not handled.
    EXPECT_FALSE(commands.OnCommand(4242));

    // Mirror while mirroring, and an extended screen this desktop cannot
    // give, change nothing.
    EXPECT_TRUE(commands.OnCommand(2020));
    EXPECT_TRUE(commands.OnCommand(2021));
    EXPECT_TRUE(host.writes.empty());
    EXPECT_TRUE(client.calls.empty());

    // Game Mode twice writes once.
    commands.OnCommand(20228);
    // The second choice of the same mode writes nothing, as the mode is already on.
    commands.OnCommand(20228);
    EXPECT_EQ(host.writes, (Writes{{"SpeedyMode", "true"}}));

    // Cursor sizes are kept to 1..4; any codec but JPEG and H.264 is "auto".
    host.writes.clear();
    // 0 is raised to 1 and 9 lowered to 4. 5 is neither JPEG nor H.264, so it becomes "auto",
    // reported as 0.
    commands.SetCursorSize(0);
    commands.SetCursorSize(9);
    commands.SetCodecType(5);
    EXPECT_EQ(host.writes,
              (Writes{{"CursorSize", "1"}, {"CursorSize", "4"}, {"CodecType", "auto"}}));
    EXPECT_EQ(commands.CodecType(), 0);
}

// The first start sets advanced capture by the system's code and is over:
// the next start (StartFirst false) leaves the user's choice alone.
TEST(MenuCommandsTest, TheFirstStartSetsAdvancedCaptureOnceBySystemCode) {
    // A system code above 16 turns advanced capture on, and 16 turns it off even when it was
    // loaded on. A later start writes nothing and keeps the loaded value.
    const struct {
        const char* what;
        bool startFirst;
        bool enableAsc;  // as loaded
        int osCode;
        Writes writes;
        bool advancedCapture;
    } rows[] = {
        {"first start on this system",
         true,
         false,
         19,
         {{"StartFirst", "false"}, {"EnableASC", "true"}},
         true},
        {"first start above 16",
         true,
         false,
         17,
         {{"StartFirst", "false"}, {"EnableASC", "true"}},
         true},
        {"first start at 16",
         true,
         true,
         16,
         {{"StartFirst", "false"}, {"EnableASC", "false"}},
         false},
        {"a later start keeps the choice", false, false, 19, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeFeatureHost host;
        host.settings.startFirst = row.startFirst;
        host.settings.enableAsc = row.enableAsc;
        pemuapp::MenuCommands commands(host, host);
        commands.CheckStartFirst(row.osCode);
        EXPECT_EQ(host.writes, row.writes);
        EXPECT_EQ(commands.AdvancedCapture(), row.advancedCapture);
        // The loaded setting follows the command's own flag, not only the written key.
        EXPECT_EQ(host.settings.enableAsc, row.advancedCapture);
        EXPECT_FALSE(host.settings.startFirst);
        commands.CheckStartFirst(row.osCode);  // once only
        EXPECT_EQ(host.writes, row.writes);
    }
}

// Large, Middle and Small take the three largest sizes of the resolution
// list, each size once however many rates list it.
TEST(MenuCommandsTest, ResolutionModesTakeTheLargestDistinctSizes) {
    using Size = std::pair<int, int>;
    // Sizes are taken largest first with duplicates dropped, so the five modes give 1920x1080,
    // 1280x720 and 1024x768. A list with one distinct size fills all three modes with it, and an
    // empty list gives none.
    const struct {
        const char* what;
        std::vector<Size> modes;
        std::vector<std::optional<Size>> sizes;  // Large, Middle, Small
    } rows[] = {
        {"a size at several rates counts once",
         {{1280, 720}, {1920, 1080}, {1920, 1080}, {1024, 768}, {800, 600}},
         {Size{1920, 1080}, Size{1280, 720}, Size{1024, 768}}},
        {"fewer than three sizes",
         {{1024, 720}, {1024, 720}},
         {Size{1024, 720}, Size{1024, 720}, Size{1024, 720}}},
        {"no modes", {}, {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeFeatureHost host;
        host.displayModes = row.modes;
        RecordingClient client;
        host.client = &client;
        pemuapp::MenuCommands commands(host, host);
        for (int mode = 1; mode <= 3; ++mode) {
            // Modes are numbered 1 to 3 for Large, Middle and Small.
            EXPECT_EQ(commands.ResolutionSize(mode), row.sizes[mode - 1]) << mode;
        }
        commands.OnCommand(2030);  // Small
        // With no sizes, choosing Small must make no client call at all.
        const Calls expected =
            row.sizes[2] ? Calls{"SetClientDisplay(" + std::to_string(row.sizes[2]->first) + "x" +
                                 std::to_string(row.sizes[2]->second) + ")"}
                         : Calls{};
        EXPECT_EQ(client.calls, expected);
    }
}

// "Virtual Extended Screen" projects the extended screen's area where the
// check finds one, and says why where it does not; "Main Screen" leaves it
// and projects the whole screen again.
TEST(MenuCommandsTest, ExtendedScreenIsProjectedWhereTheCheckFindsOne) {
    // The area lies at x 1280, y 0 and measures 1280 by 720.
    const CaptureArea beside{1280, 0, 1280, 720};
    struct Row {
        const char* name;
        bool available;
        bool hasDisplay;
        bool projecting;
        Writes writes;
        Calls calls;
        std::vector<int> dialogs;
    } rows[] = {
        {"none on this PC: the Info box says why", false, true, true, {}, {}, {10}},
        {"no display number: nothing changes", true, false, true, {}, {}, {}},
        {"while idle: the next projection shows it",
         true,
         true,
         false,
         {{"ProjectMode", "1"}},
         {"SetCaptureArea(1280x720+1280+0)"},
         {}},
        {"while projecting: the projection starts again on it",
         true,
         true,
         true,
         {{"ProjectMode", "1"}},
         {"SetCaptureArea(1280x720+1280+0)", "Stop", "Start(3)"},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeFeatureHost host;
        RecordingClient client;
        client.status = row.projecting ? kVrxProjecting : kVrxIdle;
        host.client = &client;
        // The area is set only when the row has one available. Left unset, the check finds none
        // and the Info box appears.
        if (row.available) {
            host.extendedArea = beside;
        }
        host.extendedMessage = 65319;
        host.extendedHasDisplay = row.hasDisplay;
        // The Info box, when it appears, is answered with OK.
        host.runner.Then(ui::kIdOk);
        pemuapp::MenuCommands commands(host, host);
        EXPECT_TRUE(commands.OnCommand(2021));
        EXPECT_EQ(host.writes, row.writes);
        EXPECT_EQ(client.calls, row.calls);
        EXPECT_EQ(DialogTypes(host), row.dialogs);
        // The extended screen counts as chosen only when both the area and a display number are
        // there.
        EXPECT_EQ(commands.Extend(), row.available && row.hasDisplay);
    }

    // Back to the main screen while projecting: left, then the whole screen.
    FakeFeatureHost host;
    RecordingClient client;
    client.status = kVrxProjecting;
    host.client = &client;
    host.extendedArea = beside;
    pemuapp::MenuCommands commands(host, host);
    commands.OnCommand(2021);
    commands.OnCommand(2021);  // chosen already: nothing more
    client.calls.clear();
    host.writes.clear();
    commands.OnCommand(2020);
    // The check and the entry ran once, for the first choice only, and leaving ran on the return
    // to the main screen.
    EXPECT_EQ(host.extendedSteps, (std::vector<std::string>{"check", "enter", "leave"}));
    EXPECT_EQ(host.writes, (Writes{{"ProjectMode", "0"}}));
    // Leaving resets screen capture to 0 and the capture area to all zeros before the projection
    // restarts.
    EXPECT_EQ(client.calls,
              (Calls{"SetScreenCapture(0)", "SetCaptureArea(0x0+0+0)", "Stop", "Start(3)"}));
    EXPECT_FALSE(commands.Extend());
}

// Advanced capture is the display's acceleration switched around the
// projection: off with the capture layer and DirectDraw on (after the
// display's pause), back on with both off.
TEST(MenuCommandsTest, AdvancedCaptureSwitchesTheDisplaysAccelerationAroundTheProjection) {
    FakeFeatureHost host;
    platform::FakeDisplaySettings display;
    host.display = &display;
    host.settings.enableAsc = false;
    RecordingClient client;
    client.status = kVrxProjecting;
    host.client = &client;
    host.runner.ThenType(12, ui::kIdOk);
    pemuapp::MenuCommands commands(host, host);
    commands.OnCommand(2010);
    EXPECT_TRUE(commands.AdvancedCapture());
    // Turning capture on stops, sets the capture layer and starts again, and switches DirectDraw
    // on. Turning it off does the reverse on both, and each change writes EnableASC.
    EXPECT_EQ(client.calls, (Calls{"Stop", "SetCapLayer(1)", "Start(3)"}));
    EXPECT_EQ(display.Calls(), (Calls{"SetDirectDraw 1"}));
    client.calls.clear();
    commands.OnCommand(2010);
    EXPECT_FALSE(commands.AdvancedCapture());
    EXPECT_EQ(client.calls, (Calls{"Stop", "SetCapLayer(0)", "Start(3)"}));
    EXPECT_EQ(display.Calls(), (Calls{"SetDirectDraw 1", "SetDirectDraw 0"}));
    EXPECT_EQ(host.writes, (Writes{{"EnableASC", "true"}, {"EnableASC", "false"}}));
}

TEST(MenuCommandsTest, HideUiAndAdvancedCaptureAskBeforeTheyExcludeEachOther) {
    {  // Declining leaves both settings as they were.
        FakeFeatureHost host;
        host.settings.enableAsc = true;
        host.runner.ThenType(9, ui::kIdCancel);
        pemuapp::MenuCommands commands(host, host);
        commands.OnCommand(2009);
        EXPECT_TRUE(host.writes.empty());
        EXPECT_TRUE(host.layeredChanges.empty());
        EXPECT_TRUE(commands.AdvancedCapture());
        EXPECT_FALSE(commands.UiHidden());
    }
    {  // Confirming turns capture off, then hides the window while projecting.
        FakeFeatureHost host;
        RecordingClient client;
        client.status = kVrxProjecting;
        host.client = &client;
        host.settings.enableAsc = true;
        host.runner.ThenType(9, ui::kIdOk);
        pemuapp::MenuCommands commands(host, host);
        commands.OnCommand(2009);
        // Capture is written off before the UI is written hidden, and while projecting the capture
        // layer is switched off by a restart.
        EXPECT_EQ(host.writes, (Writes{{"EnableASC", "false"}, {"UIVisible", "true"}}));
        EXPECT_EQ(client.calls, (Calls{"Stop", "SetCapLayer(0)", "Start(3)"}));
        // The window becomes layered when hidden and stops being layered when the second command
        // shows it again.
        EXPECT_EQ(host.layeredChanges, std::vector<bool>{true});
        commands.OnCommand(2009);  // shown again
        EXPECT_EQ(host.layeredChanges, (std::vector<bool>{true, false}));
        EXPECT_EQ(host.writes.back(), (std::pair<std::string, std::string>{"UIVisible", "false"}));
    }
    {  // Capture on while hidden: two questions, both confirmed.
        FakeFeatureHost host;
        host.settings.enableAsc = false;
        // A written UIVisible of "true" means the UI is hidden, as the previous block shows. Two
        // answers are queued by type, 12 then 9, and a TypeMismatches of 0 shows the questions
        // came in that order.
        host.written["UIVisible"] = "true";
        host.runner.ThenType(12, ui::kIdOk).ThenType(9, ui::kIdOk);
        pemuapp::MenuCommands commands(host, host);
        commands.OnCommand(2010);
        // The UI is shown first, then capture is turned on.
        EXPECT_EQ(host.writes, (Writes{{"UIVisible", "false"}, {"EnableASC", "true"}}));
        EXPECT_EQ(host.runner.TypeMismatches(), 0);
        EXPECT_TRUE(commands.AdvancedCapture());
    }
}

// The stored SpeedyMode of "true" makes 2043 turn the shortest mode off. Each row gives whether
// the question is still asked, the tick put in its box, and the expected writes, calls and
// dialogs.
TEST(MenuCommandsTest, LeavingTheShortestModeAsksTheLatencyQuestionUntilItsBoxIsTicked) {
    struct Row {
        const char* name;
        bool projecting;
        bool ask;
        int tick;
        Writes writes;
        Calls calls;
        std::vector<int> dialogs;
    } rows[] = {
        {"ticked",
         false,
         true,
         1,
         {{"SpeedyMode", "false"}, {"AirProofQuestion", "false"}},
         {"SetPreBufTime(1000)"},
         {20}},
        {"not ticked",
         false,
         true,
         0,
         {{"SpeedyMode", "false"}, {"AirProofQuestion", "true"}},
         {"SetPreBufTime(1000)"},
         {20}},
        // Projecting: the session restarts the stream at its split
        // position with the new mode (USB sharing given back around it).
        {"projecting, not asked",
         true,
         false,
         0,
         {{"SpeedyMode", "false"}},
         {"Stop", "SetPreBufTime(1000)", "Start(3)"},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeFeatureHost host;
        RecordingClient client;
        client.status = row.projecting ? kVrxProjecting : kVrxIdle;
        host.client = &client;
        host.written["SpeedyMode"] = "true";
        host.settings.airProofQuestion = row.ask;
        // Dialog type 20 is answered OK with the row's tick set on its check box first. A tick
        // writes AirProofQuestion "false"; no tick keeps it "true".
        host.runner.ThenType(20, ui::kIdOk, [&row](ui::ModalDialog& d) {
            static_cast<ui::CQKCommonDlg&>(d).SetCheckFlag(row.tick);
        });
        pemuapp::MenuCommands commands(host, host);
        EXPECT_TRUE(commands.OnCommand(2043));
        EXPECT_EQ(host.writes, row.writes);
        EXPECT_EQ(client.calls, row.calls);
        std::vector<int> dialogs;
        for (const ui::DialogRecord& r : host.runner.Records()) {
            dialogs.push_back(r.type);
            EXPECT_EQ(r.title, "Warning");
        }
        EXPECT_EQ(dialogs, row.dialogs);
        // Each row asks the host for exactly one restart, idle or projecting alike.
        EXPECT_EQ(host.restarts, std::vector<bool>{true});
        // The engine's own mode follows, so that later logins keep it.
        EXPECT_EQ(host.speedScreens, std::vector<bool>{false});
        EXPECT_FALSE(commands.Speedy());
    }
    {  // A ticked box ends the asking for the rest of the run.
        FakeFeatureHost host;
        host.written["SpeedyMode"] = "true";
        host.settings.airProofQuestion = true;
        host.runner.ThenType(20, ui::kIdOk, [](ui::ModalDialog& d) {
            static_cast<ui::CQKCommonDlg&>(d).SetCheckFlag(1);
        });
        pemuapp::MenuCommands commands(host, host);
        commands.OnCommand(2043);  // off: asked
        commands.OnCommand(2043);  // on: never asked
        commands.OnCommand(2043);  // off again: not asked any more
        // Once ticked, the question never appears again: three toggles leave one record and no
        // unexpected dialog, while the engine's mode follows each toggle.
        EXPECT_EQ(host.runner.Records().size(), 1u);
        EXPECT_EQ(host.runner.Unexpected(), 0);
        EXPECT_EQ(host.speedScreens, (std::vector<bool>{false, true, false}));
    }
}

TEST(MenuCommandsTest, OwnPowerSchemeAsksThePcAndKeepsTheChoiceWhenItHasNoPlans) {
    for (bool plans : {false, true}) {
        SCOPED_TRACE(plans);
        FakeFeatureHost host;
        // With or without power plans the requests and writes are the same; only missing plans add
        // a warning to the log.
        host.powerPlansAvailable = plans;
        featuretest::LogCapture log;
        pemuapp::MenuCommands commands(host, host);
        commands.OnCommand(2008);  // the default is on: off
        commands.OnCommand(2008);  // on again
        EXPECT_EQ(host.powerRequests, (std::vector<bool>{false, true}));
        EXPECT_EQ(host.writes,
                  (Writes{{"AutoPowerManager", "false"}, {"AutoPowerManager", "true"}}));
        EXPECT_EQ(log.Warnings().size(), plans ? 0u : 1u);
    }
}

}  // namespace
