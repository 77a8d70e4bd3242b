// The screen's size as the XTest injector places the pointer by it, on a
// private Xvfb: a move lands by the size the screen has after each resize,
// and neither a move nor reading the desktop asks the server for the size.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/input/input_injector_x11.h"
#include "tests/support/XScreenMonitors.h"
#include "tests/support/XvfbServer.h"

// Xlib last: its macros (None, Bool) clash with names above.
#include <X11/Xlib.h>

namespace platform {
namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

TEST(InputInjectorX11ScreenTest, AMoveFollowsEveryResizeWithoutAskingTheServerForTheSize) {
    testsupport::XvfbServer server{"640x480x24"};
    ASSERT_TRUE(server.Ok());
    auto injector = InputInjectorX11::Create(server.Display());
    ASSERT_TRUE(injector);
    std::unique_ptr<Display, DisplayCloser> peer(XOpenDisplay(server.Display().c_str()));
    ASSERT_TRUE(peer);
    Display* d = injector->display();

    // Each row: the sizes the screen is given one after the other before the
    // next move; the move to the middle lands in the middle of the last.
    struct Case {
        const char* what;
        std::vector<DisplayRect> sizes;
    };
    const Case cases[] = {
        {"as it started", {}},
        {"shrunk", {{0, 0, 320, 240}}},
        {"shrunk twice", {{0, 0, 400, 300}, {0, 0, 200, 100}}},
        {"grown back", {{0, 0, 640, 480}}},
    };
    DisplayRect screen{0, 0, 640, 480};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const DisplayRect& size : c.sizes) {
            ASSERT_TRUE(
                testsupport::ShrinkWithoutOutputs(server.Display(), size.width, size.height));
            screen = size;
        }
        unsigned long before = XNextRequest(d);
        injector->SendMouse({32768, 32768, 0, kMouseMove | kMouseAbsolute});
        // The fake motion and the sync that waits until it is done.
        EXPECT_LE(XNextRequest(d) - before, 2u) << "the move asked the server for more";
        Window root = 0, child = 0;
        int x = -1, y = -1, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(peer.get(), DefaultRootWindow(peer.get()), &root, &child, &x, &y, &wx, &wy,
                      &mask);
        EXPECT_EQ(x, screen.width / 2);
        EXPECT_EQ(y, screen.height / 2);

        before = XNextRequest(d);
        DisplayRect primary;
        ASSERT_TRUE(injector->GetDesktopConfig(0, &primary));
        EXPECT_EQ(primary, screen);
        EXPECT_EQ(XNextRequest(d), before) << "the desktop's size was asked of the server";
    }
}

}  // namespace
}  // namespace platform
