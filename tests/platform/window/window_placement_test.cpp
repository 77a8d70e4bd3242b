// Where top-levels go: beside the window they serve, within the screen; and
// windows kept on a screen that shrank, on the headless window layer.
#include "platform/window/window_placement.h"

#include <gtest/gtest.h>

#include "tests/platform/window/window_test_support.h"

namespace platform {
namespace {

constexpr Rect kScreen = Rect::FromXywh(0, 0, 1024, 720);

TEST(WindowPlacementTest, BesideTheOwnerOnTheFirstSideWithRoom) {
    struct Row {
        const char* name;
        Rect owner;
        int width, height;
        Rect expected;
    } rows[] = {
        // clang-format off
        {"right, tops in line",           Rect::FromXywh(249, 163, 526, 230), 200, 300, Rect::FromXywh(783, 163, 200, 300)},
        {"right, pulled up to fit",       Rect::FromXywh(100, 600, 300, 100), 200, 300, Rect::FromXywh(408, 420, 200, 300)},
        {"left when the right is full",   Rect::FromXywh(600, 100, 400, 200), 200, 300, Rect::FromXywh(392, 100, 200, 300)},
        {"below when neither side fits",  Rect::FromXywh(100, 50, 900, 200),  380, 300, Rect::FromXywh(100, 258, 380, 300)},
        {"above when only that is left",  Rect::FromXywh(0, 400, 1024, 300),  380, 300, Rect::FromXywh(0, 92, 380, 300)},
        {"no room: below covers least",   Rect::FromXywh(249, 163, 526, 230), 392, 338, Rect::FromXywh(249, 382, 392, 338)},
        {"no room: title bar kept free",  Rect::FromXywh(249, 245, 526, 230), 392, 338, Rect::FromXywh(249, 382, 392, 338)},
        {"no room at all: below the title", Rect::FromXywh(0, 0, 1024, 720),  380, 300, Rect::FromXywh(0, 420, 380, 300)},
        // clang-format on
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rect placed = PlaceBeside(row.owner, row.width, row.height, kScreen);
        EXPECT_EQ(placed, row.expected) << placed.left << "," << placed.top;
    }
}

TEST(WindowPlacementTest, KeptOnScreenMovesAsLittleAsItMust) {
    struct Row {
        const char* name;
        Rect outer;
        Rect expected;
    } rows[] = {
        // clang-format off
        {"inside stays",              Rect::FromXywh(10, 10, 300, 200),    Rect::FromXywh(10, 10, 300, 200)},
        {"past the right edge",       Rect::FromXywh(900, 100, 526, 230),  Rect::FromXywh(498, 100, 526, 230)},
        {"wholly beyond the right",   Rect::FromXywh(1400, 100, 526, 230), Rect::FromXywh(498, 100, 526, 230)},
        {"above and left of it",      Rect::FromXywh(-50, -20, 300, 200),  Rect::FromXywh(0, 0, 300, 200)},
        {"past the bottom",           Rect::FromXywh(10, 600, 300, 200),   Rect::FromXywh(10, 520, 300, 200)},
        {"larger: top-left in view",  Rect::FromXywh(300, 300, 2000, 900), Rect::FromXywh(0, 0, 2000, 900)},
        // clang-format on
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeptOnScreen(row.outer, kScreen), row.expected);
    }
}

class ScreenChangeTest : public WindowTest {
protected:
    RecordingHandler h;  // outlives the manager, which TearDown ends
};

// The screen shrinks back after a monitor beside it went: a window that lay
// partly on the monitor moves in wholly, a framed one with its title bar; a
// window within the screen, a hidden one and a menu stay where they are.
TEST_F(ScreenChangeTest, WindowsComeBackWhollyOntoAScreenThatShrank) {
    headless->ResizeScreen(Rect::FromXywh(0, 0, 2048, 720));
    wm->PumpPending(PumpKind::kAll);
    const WindowId across = TopLevel(Rect::FromXywh(800, 100, 526, 230), &h);
    const WindowId inside = TopLevel(Rect::FromXywh(10, 10, 200, 100), &h);
    WindowOptions framedOptions;
    framedOptions.rect = Rect::FromXywh(1500, 5, 380, 300);
    framedOptions.framed = true;
    framedOptions.visible = true;
    framedOptions.handler = &h;
    const WindowId framed = wm->Create(framedOptions);
    const WindowId hidden = TopLevel(Rect::FromXywh(-10000, -10000, 526, 230), &h, false);
    const WindowId menu =
        wm->Create(PopupWindowOptions(across, Rect::FromXywh(1200, 300, 100, 100), &h));
    ASSERT_TRUE(across && inside && framed && hidden && menu);

    headless->ResizeScreen(Rect::FromXywh(0, 0, 1024, 720));
    wm->PumpPending(PumpKind::kAll);
    EXPECT_EQ(wm->GetRect(across), Rect::FromXywh(1024 - 526, 100, 526, 230));
    EXPECT_EQ(wm->GetRect(inside), Rect::FromXywh(10, 10, 200, 100));
    // The frame's corner goes where the window is asked to go: room for
    // the frame on every side.
    EXPECT_EQ(wm->GetRect(framed), Rect::FromXywh(1024 - 6 - 380 - 6, 0, 380, 300));
    EXPECT_EQ(wm->GetRect(menu), Rect::FromXywh(1200, 300, 100, 100));
    EXPECT_EQ(wm->GetRect(hidden), Rect::FromXywh(-10000, -10000, 526, 230));
    EXPECT_EQ(h.Of(MessageKind::kMove).size(), 2u);
}

}  // namespace
}  // namespace platform
