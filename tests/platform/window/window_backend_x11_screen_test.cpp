// The screen's rectangle on a private Xvfb, as the main window's placement
// asks for it many times a second: it follows every resize of the root in
// the order the server made them, whether the loop has dispatched the
// resize's event yet or not, and it costs no request to the server.
#include <gtest/gtest.h>

#include "tests/platform/window/x11_test_support.h"
#include "tests/support/XScreenMonitors.h"

// Xlib last: its macros (None, Bool, CursorShape...) clash with names above.
#include <X11/Xlib.h>

namespace platform {
namespace {

class ScreenRectX11Test : public X11WindowTest {
protected:
    void TearDown() override {
        // The server outlives the test (-noreset): the next one finds its size.
        EXPECT_TRUE(
            testsupport::ShrinkWithoutOutputs(s_server->Display(), kScreenWidth, kScreenHeight));
        X11WindowTest::TearDown();
    }

    // The number the next request of the window layer's connection gets: it
    // stays put while the layer asks the server nothing.
    unsigned long RequestNumber() { return XNextRequest(x11->display()); }
};

TEST_F(ScreenRectX11Test, FollowsEveryResizeWithoutAskingTheServer) {
    Settle();
    const unsigned long before = RequestNumber();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(wm->ScreenArea(), Rect::FromXywh(0, 0, kScreenWidth, kScreenHeight));
    }
    EXPECT_EQ(RequestNumber(), before) << "the screen's size was asked of the server";

    // Each row: the sizes another program gives the screen one after the
    // other before this side's loop runs; the last is the screen's size,
    // before the loop has dispatched the resizes and after.
    struct Case {
        const char* what;
        std::vector<Size> sizes;
    };
    const Case cases[] = {
        {"shrunk", {{320, 240}}},
        {"grown back", {{kScreenWidth, kScreenHeight}}},
        {"shrunk twice", {{640, 480}, {400, 300}}},
        {"grown and shrunk", {{kScreenWidth, kScreenHeight}, {512, 384}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Size& size : c.sizes) {
            ASSERT_TRUE(
                testsupport::ShrinkWithoutOutputs(s_server->Display(), size.width, size.height));
        }
        const Rect last = Rect::FromXywh(0, 0, c.sizes.back().width, c.sizes.back().height);
        const unsigned long asked = RequestNumber();
        EXPECT_EQ(wm->ScreenArea(), last) << "not yet dispatched";
        EXPECT_EQ(RequestNumber(), asked) << "the screen's size was asked of the server";
        Settle();
        const unsigned long settled = RequestNumber();
        EXPECT_EQ(wm->ScreenArea(), last) << "dispatched";
        EXPECT_EQ(wm->ScreenArea(), last) << "asked again";
        EXPECT_EQ(RequestNumber(), settled) << "the screen's size was asked of the server";
    }
}

}  // namespace
}  // namespace platform
