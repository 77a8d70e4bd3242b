// The extended-desktop controller over the virtual monitor, the resolution
// list from the display's modes, and the capture acceleration switches.
#include "app/system/extended_desktop.h"

#include <gtest/gtest.h>

#include "app/system/capture_acceleration.h"
#include "platform/display/fake_display_settings.h"
#include "platform/display/fake_virtual_monitor.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace pemuapp {
namespace {

// One Enable adds one virtual monitor, placed at x 1280 with a 1280x720 area. A second Enable
// while it is present adds nothing more. The screen number is 1 while the monitor is present and
// -1 while it is absent.
TEST(ExtendedDesktopTest, TheVirtualMonitorIsTheExtendedScreen) {
    platform::FakeDisplaySettings display;
    platform::FakeVirtualMonitor monitor;
    ExtendedDesktop desktop(&display, nullptr, &monitor);
    EXPECT_TRUE(desktop.Init(CurrentOsVersion()));
    EXPECT_EQ(desktop.DriverType(), 18);
    EXPECT_EQ(desktop.DriverVersion(), "1.6");
    EXPECT_TRUE(desktop.Detect());
    EXPECT_FALSE(desktop.ExtendedScreenPresent());
    EXPECT_EQ(desktop.GetScreenNumber(), -1);
    EXPECT_EQ(desktop.Enable(), 0);
    EXPECT_TRUE(desktop.ExtendedScreenPresent());
    EXPECT_EQ(desktop.GetScreenNumber(), 1);
    EXPECT_EQ(desktop.ScreenArea(), (platform::ScreenArea{1280, 0, 1280, 720}));
    EXPECT_EQ(desktop.Enable(), 0) << "present already: nothing more";
    EXPECT_EQ(monitor.calls, (std::vector<std::string>{"Add"}));
    EXPECT_EQ(desktop.Disable(), 0);
    EXPECT_FALSE(desktop.ExtendedScreenPresent());
    EXPECT_EQ(desktop.ScreenArea(), std::nullopt);
    EXPECT_EQ(monitor.calls, (std::vector<std::string>{"Add", "Remove"}));

    // No room beside the monitor, or no X display: no extended screen, the
    // caller mirrors.
    monitor.layout.maxWidth = 1280;
    EXPECT_EQ(desktop.Enable(), kEFail);
    EXPECT_EQ(desktop.GetScreenNumber(), -1);
    // Without a virtual monitor, Init and Enable both fail. Disable still returns 0, because there
    // is nothing to remove.
    ExtendedDesktop blind(&display, nullptr);
    EXPECT_FALSE(blind.Init(CurrentOsVersion()));
    EXPECT_EQ(blind.Enable(), kEFail);
    EXPECT_EQ(blind.Disable(), 0);

    // This older version gets a type that is not served. Detect fails, and the screen number is -2
    // rather than the -1 of an absent screen. Disable also fails, unlike the case with no monitor.
    ExtendedDesktop unserved(&display, nullptr, &monitor);
    OsVersionInfo old;
    old.platformId = 2;
    old.major = 5;
    old.minor = 0;  // type 6: not served
    unserved.Init(old);
    EXPECT_FALSE(unserved.Detect());
    EXPECT_EQ(unserved.GetScreenNumber(), -2);
    EXPECT_EQ(unserved.Disable(), kEFail);
}

// CollectResolutions appends to the list and keeps the entries already in it. It drops the
// portrait 1080x1920 and the square 1024x1024 modes. It keeps both 1920x1080 entries, whose
// refresh rates differ, in mode order.
TEST(ExtendedDesktopTest, ResolutionsAreTheLandscapeModesOfTheFirstDisplay) {
    platform::FakeDisplaySettings display;
    display.modes = {{1920, 1080, 60}, {1920, 1080, 50}, {1080, 1920, 60},
                     {1024, 1024, 60}, {1280, 720, 60},  {800, 600, 75}};
    ExtendedDesktop desktop(&display, nullptr);
    std::vector<std::pair<int, int>> list = {{640, 480}};  // appended to
    desktop.CollectResolutions(&list);
    EXPECT_EQ(list, (std::vector<std::pair<int, int>>{
                        {640, 480}, {1920, 1080}, {1920, 1080}, {1280, 720}, {800, 600}}));
    EXPECT_TRUE(desktop.IsMode1920x1080Available());
    // The modes are read on each call. After this change only 1920x1200 and a portrait mode
    // remain, so 1920x1080 is no longer found.
    display.modes = {{1920, 1200, 60}, {1080, 1920, 60}};
    EXPECT_FALSE(desktop.IsMode1920x1080Available());

    display.outputs = {};  // nothing attached: nothing listed
    list.clear();
    desktop.CollectResolutions(&list);
    EXPECT_TRUE(list.empty());
    // A null display gives empty results from both the resolution list and the attached-display
    // list.
    ExtendedDesktop blind(nullptr, nullptr);
    blind.CollectResolutions(&list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(blind.EnumAttachedDisplays().empty());
}

// The calls the switches make, on a scripted client.
class SwitchClient : public VRXClient {
public:
    // Each overridden call is recorded in a vector owned by the test, which outlives the client.
    explicit SwitchClient(std::vector<std::string>* log) : m_log(log) {}
    // The log pointer is cleared before Shutdown, so any overridden calls made during shutdown do
    // not enter the recorded sequence.
    ~SwitchClient() override {
        m_log = nullptr;
        Shutdown();
    }
    int GetStatus() override { return status; }
    int StopPlayImage() override {
        Record("StopPlayImage");
        return 0;
    }
    int StartPlayImage(uint8_t mode) override {
        Record("StartPlayImage " + std::to_string(mode));
        // A negative startResult makes StartPlayImage return QK_ERROR of that value, otherwise it
        // returns 0.
        return startResult < 0 ? QK_ERROR(startResult) : 0;
    }
    void SetCapLayer(bool on) override { Record(std::string("SetCapLayer ") + (on ? "1" : "0")); }

    int status = kVrxProjecting;
    int startResult = 0;

private:
    void Record(const std::string& call) {
        if (m_log) {
            m_log->push_back(call);
        }
    }
    std::vector<std::string>* m_log;
};

// The switch itself: a running projection is left to the session's restart
// (nothing here stops or starts it).
TEST(CaptureAccelerationTest, TheSwitchSetsTheCaptureLayerAndTheDisplayOnly) {
    // Turning capture off waits 300 ms, then sets the capture layer and DirectDraw to 1 and
    // redraws. Turning it on sets both to 0 with no wait. The projecting row gives the same calls
    // as the idle off row, with no StopPlayImage or StartPlayImage.
    struct Row {
        const char* what;
        bool off;
        int status;
        std::vector<std::string> calls;
    } rows[] = {
        {"off", true, kVrxIdle, {"sleep 300", "SetCapLayer 1", "SetDirectDraw 1", "redraw"}},
        {"on", false, kVrxIdle, {"SetCapLayer 0", "SetDirectDraw 0", "redraw"}},
        {"off while projecting",
         true,
         kVrxProjecting,
         {"sleep 300", "SetCapLayer 1", "SetDirectDraw 1", "redraw"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> calls;
        SwitchClient client(&calls);
        client.status = r.status;
        platform::FakeDisplaySettings display;
        CaptureAccelerationContext context;
        context.client = &client;
        context.display = &display;
        // The redraw and sleep hooks only record into the shared log, so their order among the
        // client's calls can be checked.
        context.redraw = [&] { calls.push_back("redraw"); };
        context.sleepMs = [&](uint32_t ms) { calls.push_back("sleep " + std::to_string(ms)); };
        if (r.off) {
            AccelerationOffForCapture(context);
        } else {
            AccelerationOnForCapture(context);
        }
        // The display's calls join the client's in one order.
        for (const std::string& c : display.Calls()) {
            // The display records its calls apart from the client. Each one is placed just after
            // the matching SetCapLayer entry, which gives one merged order for the single
            // SetDirectDraw call the rows expect.
            calls.insert(
                std::find(calls.begin(), calls.end(), r.off ? "SetCapLayer 1" : "SetCapLayer 0") +
                    1,
                c);
        }
        EXPECT_EQ(calls, r.calls);
    }
}

}  // namespace
}  // namespace pemuapp
