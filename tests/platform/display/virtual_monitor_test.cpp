#include "platform/display/virtual_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/XScreenMonitors.h"
#include "tests/support/XvfbServer.h"

namespace {

using platform::PlanVirtualMonitor;
using platform::ScreenArea;
using platform::ScreenLayout;

TEST(VirtualMonitorPlan, BesideTheMonitorsGrowingTheScreenOnlyAsFarAsNeeded) {
    struct Row {
        const char* name;
        ScreenLayout layout;
        bool fits;
        ScreenArea area;
        int screenWidth, screenHeight;
    };
    const Row rows[] = {
        {"the screen is wider than its monitor: no growth",
         {2560, 720, 2560, 720, {{0, 0, 1280, 720}}},
         true,
         {1280, 0, 1280, 720},
         2560,
         720},
        {"the screen grows by the monitor's width",
         {1280, 720, 8192, 8192, {{0, 0, 1280, 720}}},
         true,
         {1280, 0, 1280, 720},
         2560,
         720},
        {"no monitor: as large as the screen, beside it",
         {1024, 768, 2048, 768, {}},
         true,
         {1024, 0, 1024, 768},
         2048,
         768},
        {"the range allows less than a monitor's width",
         {1280, 720, 2000, 720, {{0, 0, 1280, 720}}},
         true,
         {1280, 0, 720, 720},
         2000,
         720},
        {"the primary monitor gives the size, the right-most the place",
         {3200, 1080, 8192, 8192, {{1280, 0, 1920, 1080}, {0, 0, 1280, 1024}}},
         true,
         {3200, 0, 1920, 1080},
         5120,
         1080},
        {"monitors of several heights: level with the highest",
         {2304, 868, 8192, 8192, {{0, 0, 1280, 720}, {1280, 100, 1024, 768}}},
         true,
         {2304, 0, 1280, 720},
         3584,
         868},
        {"a screen that cannot grow, all of it shown",
         {1024, 720, 1024, 720, {{0, 0, 1024, 720}}},
         false,
         {},
         0,
         0},
        {"too little room: below the smallest monitor worth having",
         {1280, 720, 1800, 720, {{0, 0, 1280, 720}}},
         false,
         {},
         0,
         0},
        {"no screen", {0, 0, 4096, 4096, {}}, false, {}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto plan = PlanVirtualMonitor(row.layout);
        ASSERT_EQ(plan.has_value(), row.fits);
        if (!plan) {
            continue;
        }
        EXPECT_EQ(plan->area, row.area);
        EXPECT_EQ(plan->screenWidth, row.screenWidth);
        EXPECT_EQ(plan->screenHeight, row.screenHeight);
    }
}

int Count(const std::string& display, const std::string& name) {
    const auto seen = testsupport::ScreenMonitors(display);
    return static_cast<int>(
        std::count_if(seen.begin(), seen.end(), [&](const auto& m) { return m.name == name; }));
}

class VirtualMonitorX11 : public ::testing::Test {
protected:
    // Xvfb's one output shows its whole starting screen, and its screen
    // never grows past that size.
    void Start(const char* screen) {
        m_x = std::make_unique<testsupport::XvfbServer>(screen);
        if (!m_x->Ok()) {
            GTEST_SKIP() << m_x->Error();
        }
    }
    const std::string& Display() const { return m_x->Display(); }
    std::unique_ptr<testsupport::XvfbServer> m_x;
};

TEST_F(VirtualMonitorX11, TakesTheRoomBesideTheMonitorAndLeavesTheScreenAsItWas) {
    Start("2560x720x24");
    if (IsSkipped()) {
        return;  // no X server here
    }
    ASSERT_TRUE(testsupport::DefineMonitor(Display(), "LEFT", 0, 0, 1280, 720, true));
    auto monitor = platform::VirtualMonitor::Create(Display());
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(monitor->Supported()) << monitor->Version();
    ASSERT_TRUE(monitor->Add()) << monitor->LastError();
    EXPECT_EQ(monitor->Area(), (ScreenArea{1280, 0, 1280, 720}));
    EXPECT_EQ(Count(Display(), platform::kVirtualMonitorName), 1);
    EXPECT_TRUE(monitor->Add()) << "a second Add keeps the one there";
    EXPECT_EQ(Count(Display(), platform::kVirtualMonitorName), 1);
    monitor->Remove();
    EXPECT_EQ(monitor->Area(), std::nullopt);
    EXPECT_EQ(Count(Display(), platform::kVirtualMonitorName), 0);
    EXPECT_EQ(Count(Display(), "LEFT"), 1) << "the physical monitor stays";
    int width = 0, height = 0;
    ASSERT_TRUE(testsupport::ScreenSize(Display(), &width, &height));
    EXPECT_EQ(width, 2560);
}

TEST_F(VirtualMonitorX11, GrowsTheScreenForTheMonitorAndShrinksItBack) {
    Start("2560x720x24");
    if (IsSkipped()) {
        return;  // no X server here
    }
    ASSERT_TRUE(testsupport::ShrinkWithoutOutputs(Display(), 1280, 720));
    int width = 0, height = 0;
    {
        auto monitor = platform::VirtualMonitor::Create(Display());
        ASSERT_NE(monitor, nullptr);
        ASSERT_TRUE(monitor->Add()) << monitor->LastError();
        EXPECT_EQ(monitor->Area(), (ScreenArea{1280, 0, 1280, 720}));
        ASSERT_TRUE(testsupport::ScreenSize(Display(), &width, &height));
        EXPECT_EQ(width, 2560);
        EXPECT_EQ(height, 720);
        monitor->Remove();
        ASSERT_TRUE(testsupport::ScreenSize(Display(), &width, &height));
        EXPECT_EQ(width, 1280) << "the screen has the size it had";
        EXPECT_EQ(Count(Display(), platform::kVirtualMonitorName), 0);

        ASSERT_TRUE(monitor->Add()) << monitor->LastError();
        ASSERT_TRUE(testsupport::ScreenSize(Display(), &width, &height));
        EXPECT_EQ(width, 2560);
    }
    // The object's end takes the monitor and the growth with it.
    EXPECT_EQ(Count(Display(), platform::kVirtualMonitorName), 0);
    ASSERT_TRUE(testsupport::ScreenSize(Display(), &width, &height));
    EXPECT_EQ(width, 1280);
}

TEST_F(VirtualMonitorX11, AScreenWithoutRoomGetsNoMonitorAndSaysWhy) {
    Start("1024x720x24");
    if (IsSkipped()) {
        return;  // no X server here
    }
    auto monitor = platform::VirtualMonitor::Create(Display());
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->Add());
    EXPECT_NE(monitor->LastError().find("1024x720"), std::string::npos) << monitor->LastError();
    EXPECT_EQ(monitor->Area(), std::nullopt);
    EXPECT_EQ(Count(Display(), platform::kVirtualMonitorName), 0);
}

TEST_F(VirtualMonitorX11, AMonitorLeftByAnEarlierRunIsTakenOverAndRemoved) {
    Start("1024x720x24");
    if (IsSkipped()) {
        return;  // no X server here
    }
    ASSERT_TRUE(testsupport::DefineMonitor(Display(), platform::kVirtualMonitorName, 512, 0, 512,
                                           720, false));
    auto monitor = platform::VirtualMonitor::Create(Display());
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(monitor->Add()) << "the one there is used: " << monitor->LastError();
    EXPECT_EQ(monitor->Area(), (ScreenArea{512, 0, 512, 720}));
    monitor->Remove();
    EXPECT_EQ(Count(Display(), platform::kVirtualMonitorName), 0);
}

}  // namespace
