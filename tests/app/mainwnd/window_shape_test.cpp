// The window's outlines and the extended-screen decisions.
#include <gtest/gtest.h>

#include "app/mainwnd/extended_screen.h"
#include "app/mainwnd/window_shape.h"
#include "platform/display/fake_virtual_monitor.h"

namespace pemuapp {
namespace {

// The region's bottom row is not inside it: the two-tile region's bounds are 230 high, so row 230
// lies outside.
TEST(WindowShapeTest, TileModesGiveTheirHeightAndRegion) {
    EXPECT_EQ(MainWindowHeight(false), 230);
    EXPECT_EQ(MainWindowHeight(true), 400);
    EXPECT_EQ(MainWindowRegion(false).Bounds(), (platform::Rect{0, 0, 526, 230}));
    EXPECT_EQ(MainWindowRegion(true).Bounds(), (platform::Rect{0, 0, 526, 400}));
    EXPECT_FALSE(MainWindowRegion(false).Contains(100, 230));
}

TEST(WindowShapeTest, ListPanelRowsFromHeights) {
    struct Case {
        int top, bottom, rows;
    };
    // A span under 166 pixels gives no row, a bottom above the top gives 0, and 26..400 gives 11.
    const Case cases[] = {{0, 0, 0},     {0, 146, 0},  {0, 165, 0},  {0, 166, 1},
                          {26, 400, 11}, {100, 50, 0}, {0, 1000, 42}};
    for (const Case& t : cases) {
        EXPECT_EQ(ListPanelRows(t.top, t.bottom), t.rows) << t.top << ".." << t.bottom;
    }
    struct First {
        int first, receivers, rows, result;
    };
    // A negative first index becomes 0. With 10 receivers and 4 rows, a first of 8 is pulled back
    // to 6 so the last four fill the panel. With 3 receivers and 4 rows, a first of 2 stays 2.
    const First firsts[] = {{-3, 10, 4, 0}, {0, 10, 4, 0}, {8, 10, 4, 6},
                            {6, 10, 4, 6},  {2, 3, 4, 2},  {5, 5, 0, 5}};
    for (const First& t : firsts) {
        EXPECT_EQ(ListPanelFirstVisible(t.first, t.receivers, t.rows), t.result)
            << t.first << " " << t.receivers << " " << t.rows;
    }
}

// Each answer is a field the test sets before the check. `restores` and `leaves` count the calls,
// so a test can tell which steps a leave took.
class TableDriver final : public ExtendedScreenDriver {
public:
    bool installed = true;
    std::string version = "1.0.2.1";
    int detect = 0;
    int32_t activate = 0;
    bool extraDisplay = false;
    int restores = 0;
    int leaves = 0;
    bool ComponentInstalled() override { return installed; }
    std::string VirtualDisplayDriverVersion() override { return version; }
    int Detect() override { return detect; }
    int32_t Activate(int) override { return activate; }
    bool ExtraDisplayFlag() override { return extraDisplay; }
    void RestoreExtraExtendedDesktop() override { ++restores; }
    // Always succeeds, so a leave's result depends only on the code under test.
    bool Leave(int) override {
        ++leaves;
        return true;
    }
};

TEST(ExtendedScreenTest, OsCodeAndDriverAnswerGiveTheMessage) {
    struct Case {
        int os;
        bool installed;
        std::string version;
        int detect;
        int32_t activate;
        bool usable;
        uint32_t message;
    };
    const Case cases[] = {
        {12, true, "1.0.2.1", 0, 0, false, kMsgSystemUnsupported},
        {20, true, "1.0.2.1", 0, 0, false, kMsgSystemUnsupported},
        {15, false, "1.0.2.1", 0, 0, false, kMsgInstallComponent},
        {15, true, "1.0.2.0", 0, 0, false, kMsgUpdateDriver},
        {15, true, "1.0.10.0", 0, 0, true, 0},
        // Codes 18 and 19 skip the version test.
        {18, true, "0.9", 1, kDriverGeneralFailure, true, 0},
        {19, true, "0.9", 0, 0, true, 0},
        {18, true, "1.0.2.1", 0, kDriverGeneralFailure, false, kMsgSystemUnsupported},
        {15, true, "1.0.2.1", 1, kDriverGeneralFailure, false, kMsgInstallComponent},
        {13, true, "1.0.2.1", 0, 5, true, 0},
    };
    for (const Case& t : cases) {
        TableDriver d;
        d.installed = t.installed;
        d.version = t.version;
        d.detect = t.detect;
        d.activate = t.activate;
        ExtendedScreenState state;
        const ExtendedScreenCheck c = CheckExtendedScreen(&d, t.os, state);
        SCOPED_TRACE(testing::Message() << "os " << t.os << " version " << t.version);
        EXPECT_EQ(c.usable, t.usable);
        EXPECT_EQ(c.messageId, t.message);
        // The state is marked available exactly when no message is given.
        EXPECT_EQ(state.available, t.message == 0);
    }
    ExtendedScreenState state;
    // A null driver makes the check unusable but gives no message to show.
    EXPECT_FALSE(CheckExtendedScreen(nullptr, 18, state).usable);
    EXPECT_EQ(CheckExtendedScreen(nullptr, 18, state).messageId, 0u);
}

// This platform's driver: the extended desktop's virtual monitor, made by
// the check where the screen has room for it, taken away by the leaving.
TEST(ExtendedScreenTest, ThePlatformsDriverMakesTheVirtualMonitorWhereThereIsRoom) {
    struct Case {
        const char* name;
        bool supported;
        platform::ScreenLayout layout;
        bool usable;
        uint32_t message;
    };
    // Only the first layout has a third size (2560) larger than its 1280 width. An equal size, or
    // a monitor marked unsupported, gives kMsgSystemUnsupported.
    const Case cases[] = {
        {"room beside the monitor", true, {1280, 720, 2560, 720, {{0, 0, 1280, 720}}}, true, 0},
        {"no room: the screen cannot grow",
         true,
         {1280, 720, 1280, 720, {{0, 0, 1280, 720}}},
         false,
         kMsgSystemUnsupported},
        {"a server without monitors of its own",
         false,
         {1280, 720, 2560, 720, {{0, 0, 1280, 720}}},
         false,
         kMsgSystemUnsupported},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        platform::FakeVirtualMonitor monitor;
        monitor.supported = t.supported;
        monitor.layout = t.layout;
        ExtendedDesktop desktop(nullptr, nullptr, &monitor);
        desktop.Init(CurrentOsVersion());
        DesktopScreenDriver driver(desktop);
        ExtendedScreenState state;
        // Code 19 is used so that the version test is skipped, as in the table above.
        const ExtendedScreenCheck c = CheckExtendedScreen(&driver, 19, state);
        EXPECT_EQ(c.usable, t.usable);
        EXPECT_EQ(c.messageId, t.message);
        EXPECT_EQ(state.driverState, 0) << "never there before it is asked for";
        // The virtual monitor exists and the desktop reports screen 1 exactly when the check is
        // usable; otherwise the screen number is -1.
        EXPECT_EQ(monitor.Area().has_value(), t.usable);
        EXPECT_EQ(desktop.GetScreenNumber(), t.usable ? 1 : -1);
        // Leaving is asked for in every case, the failing ones too, and it must leave no monitor
        // and the width back at 1280.
        EXPECT_TRUE(driver.Leave(0));
        EXPECT_FALSE(monitor.Area().has_value());
        EXPECT_EQ(monitor.layout.width, 1280) << "the screen has its size again";
    }
    // Without an X display there is no monitor to make.
    ExtendedDesktop blind(nullptr, nullptr, nullptr);
    // The desktop here has no monitor and no Init call, and the check must still end in
    // kMsgSystemUnsupported rather than failing another way.
    DesktopScreenDriver none(blind);
    ExtendedScreenState state;
    EXPECT_EQ(CheckExtendedScreen(&none, 19, state).messageId, kMsgSystemUnsupported);
}

TEST(ExtendedScreenTest, LeavingWithDriverStateOneChangesNothing) {
    TableDriver d;
    ExtendedScreenState state;
    state.driverState = 1;
    state.extendedMode = true;
    // With driverState 1 the leave reports success but touches neither the mode nor the driver.
    EXPECT_TRUE(LeaveExtendedScreen(&d, 17, state));
    EXPECT_TRUE(state.extendedMode);
    EXPECT_EQ(d.restores + d.leaves, 0);

    // With driverState 0 and code 17, the leave restores the desktop once, calls Leave once and
    // clears extendedMode.
    state.driverState = 0;
    EXPECT_TRUE(LeaveExtendedScreen(&d, 17, state));
    EXPECT_FALSE(state.extendedMode);
    EXPECT_EQ(d.restores, 1);
    EXPECT_EQ(d.leaves, 1);
    d.extraDisplay = true;
    state.extendedMode = true;
    EXPECT_TRUE(LeaveExtendedScreen(&d, 19, state));
    EXPECT_EQ(d.leaves, 1);  // 19 is outside 12..18
    EXPECT_FALSE(state.extendedMode);
    // A null driver makes the leave fail.
    EXPECT_FALSE(LeaveExtendedScreen(nullptr, 17, state));
}

TEST(ExtendedScreenTest, DottedVersions) {
    // Missing parts count as 0 and parts compare as numbers, so 10 beats 2. An empty string ranks
    // below "1", and non-numeric parts such as "x.y" equal "0.0".
    EXPECT_EQ(CompareDottedVersion("1.0.2.1", "1.0.2.1"), 0);
    EXPECT_EQ(CompareDottedVersion("1.0.2", "1.0.2.0"), 0);
    EXPECT_EQ(CompareDottedVersion("1.0.10", "1.0.2.1"), 1);
    EXPECT_EQ(CompareDottedVersion("", "1"), -1);
    EXPECT_EQ(CompareDottedVersion("x.y", "0.0"), 0);
}

}  // namespace
}  // namespace pemuapp
