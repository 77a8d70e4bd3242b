// What the main window's initialisation and the login make of the PC and
// the receiver, as a user meets it: the first start's advanced screen
// capture, the receiver's record flag taken at login, and the command
// menu's resolution modes sized from the display's own modes.
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"

namespace flows {
namespace {

// The command menu's "PC Screen Resolution" group and "Advanced Screen
// Capture", by Down presses from the top.
constexpr int kMenuResolution = 8;
constexpr int kMenuAdvancedCapture = 16;

// Opens the command menu by a right click on `main` and moves to its entry
// `item` (opening the entry's group with Right when `openGroup`); false
// when no menu (or no group) showed.
bool OpenCommandMenuAt(FlowRig& rig, const XWindow& main, int item, bool openGroup) {
    rig.RightClickIn(main, kBlankX, kBlankY);
    if (!WaitFor([&] { return !rig.Viewable("BitmapMenu").empty(); })) {
        return false;
    }
    for (int i = 0; i < item; ++i) {
        rig.Key("Down");
    }
    if (openGroup) {
        rig.Key("Right");
        if (!WaitFor([&] { return rig.Viewable("BitmapMenu").size() == 2; })) {
            return false;
        }
    }
    for (const XWindow& menu : rig.Viewable("BitmapMenu")) {
        rig.WaitForStill(menu);
    }
    return true;
}

// The first start of an installation (StartFirst set, or no such key yet)
// turns advanced screen capture on, says so in the settings file and the
// command menu, and is over: StartFirst is false afterwards.
TEST_F(Flow, TheFirstStartTurnsAdvancedCaptureOn) {
    const struct {
        const char* what;
        const char* stored;  // after the quiet settings
    } rows[] = {
        {"StartFirst set", "StartFirst=true\nEnableASC=false\n"},
        {"no StartFirst yet", "EnableASC=false\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        rig.reset();  // the stage of the row before goes first
        FlowOptions o;
        o.settings = std::string(kQuietSettings) + row.stored;
        if (!Stage(o)) {
            return;
        }
        std::optional<XWindow> main = LoggedIn();
        ASSERT_TRUE(main);
        EXPECT_EQ(rig->Setting("StartFirst"), "false");
        EXPECT_EQ(rig->Setting("EnableASC"), "true");
        ASSERT_TRUE(OpenCommandMenuAt(*rig, *main, kMenuAdvancedCapture, false));
        rig->Shot("first_start_menu");
        rig->Key("Escape");
        EXPECT_TRUE(WaitFor([&] { return rig->Viewable("BitmapMenu").empty(); }));
    }
}

// A later start leaves the user's choice of advanced screen capture in the
// settings file as it was.
TEST_F(Flow, ALaterStartKeepsTheUsersAdvancedCaptureChoice) {
    FlowOptions o;
    o.settings = std::string(kQuietSettings) + "StartFirst=false\nEnableASC=false\n";
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(rig->Setting("StartFirst"), "false");
    EXPECT_EQ(rig->Setting("EnableASC"), "false");
}

// The login takes the receiver's record flag from the character at its
// record's byte 63 ('1' on, anything else off), from the record the
// receiver itself sent.
TEST_F(Flow, TheLoginTakesTheReceiversRecordFlag) {
    const struct {
        const char* what;
        const char* optionText;  // from byte 56: the eighth character is byte 63
        const char* logged;
    } rows[] = {
        {"'1' at byte 63", "00000001", "ApplyReceiverRecordFlag: 1"},
        {"'0' at byte 63", "00000000", "ApplyReceiverRecordFlag: 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        rig.reset();  // the stage of the row before goes first
        FlowOptions o;
        o.receiverOptionText = row.optionText;
        if (!Stage(o)) {
            return;
        }
        ASSERT_TRUE(LoggedIn());
        EXPECT_TRUE(WaitFor([&] { return rig->AppLog().find(row.logged) != std::string::npos; }))
            << rig->AppLog();
        EXPECT_EQ(Count(rig->AppLog(), "ApplyReceiverRecordFlag:"), 1u);
    }
}

// The command menu's "PC Screen Resolution" shows the size each mode
// chooses, taken from the display's modes (this X server lists one, the
// screen's own size), which the start collected.
TEST_F(Flow, TheResolutionMenuShowsTheDisplaysModes) {
    FlowOptions o;
    o.screenWidth = 1152;
    o.screenHeight = 864;
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    EXPECT_NE(rig->AppLog().find("CollectResolutions: the resolution list is 1152x864"),
              std::string::npos)
        << rig->AppLog();
    ASSERT_TRUE(OpenCommandMenuAt(*rig, *main, kMenuResolution, true))
        << "no resolution group in the command menu";
    rig->Shot("resolution_menu");
    // The group's window (right of the menu): below its first row, which
    // is highlighted, the texts run past the mode names alone (about 90
    // pixels with the radio mark).
    std::vector<XWindow> menus = rig->Viewable("BitmapMenu");
    const XWindow& group = menus[0].x > menus[1].x ? menus[0] : menus[1];
    const int top = group.height / 3;
    EXPECT_GT(rig->InkWidth(group.x + 1, group.y + top, group.width - 2, group.height - top - 1),
              120)
        << "the group is " << group.width << " wide";
    rig->Key("Escape");
    rig->Key("Escape");
    EXPECT_TRUE(WaitFor([&] { return rig->Viewable("BitmapMenu").empty(); }));
}

}  // namespace
}  // namespace flows
