// Flows of the settings panel (the settings button of the main window):
// what its switches, its volume and its CANCEL and CONFIRM leave in the
// settings file and in the running program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"

namespace flows {
namespace {

// Places on the panel (client coordinates).
constexpr int kVolumeMaxX = 234, kVolumeMaxY = 23;  // the loud end of the volume
constexpr int kAudioOffX = 66, kAudioOffY = 39;     // "Turn off audio at source"
constexpr int kFrameSyncX = 66, kFrameSyncY = 54;   // "Frame Sync"
constexpr int kSwitchSize = 12;

// The pixels of the panel's switch around (x, y): how the switch looks.
std::vector<long> SwitchLook(FlowRig& rig, const XWindow& panel, int x, int y) {
    std::vector<long> pixels;
    for (int j = -kSwitchSize / 2; j < kSwitchSize / 2; ++j) {
        for (int i = -kSwitchSize / 2; i < kSwitchSize / 2; ++i) {
            pixels.push_back(rig.Pixel(panel.x + x + i, panel.y + y + j));
        }
    }
    return pixels;
}

// CANCEL after changes leaves the settings file as it was, byte for byte,
// and the running program with the values it had: the panel shown again
// shows them, and a later CONFIRM of one change writes that change alone,
// with the cancelled switches and the stored volume as they were.
TEST_F(Flow, SettingsPanelCancelAfterChangesKeepsTheFileAndTheProgramsSettings) {
    FlowOptions o;
    o.settings =
        std::string(kQuietSettings) + "Volume=80\nTurnOffAudio=false\nTurnOffVsync=false\n";
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    const std::string before = rig->SettingsText();
    rig->ClickIn(*main, kSettingsX, kSettingsY);
    std::optional<XWindow> panel = rig->WaitForDialog(kPanelWidth, kPanelHeight);
    ASSERT_TRUE(panel) << "no settings panel";
    ASSERT_TRUE(rig->WaitForFocus(*panel));
    const std::vector<long> audioOn = SwitchLook(*rig, *panel, kAudioOffX, kAudioOffY);
    const std::vector<long> syncOn = SwitchLook(*rig, *panel, kFrameSyncX, kFrameSyncY);

    // Frame Sync, the audio switch and the volume, each seen to change.
    rig->ClickIn(*panel, kFrameSyncX, kFrameSyncY);
    EXPECT_TRUE(WaitFor([&] {
        return SwitchLook(*rig, *panel, kFrameSyncX, kFrameSyncY) != syncOn;
    })) << "Frame Sync did not change";
    rig->ClickIn(*panel, kAudioOffX, kAudioOffY);
    EXPECT_TRUE(WaitFor([&] {
        return SwitchLook(*rig, *panel, kAudioOffX, kAudioOffY) != audioOn;
    })) << "the audio switch did not change";
    rig->ClickIn(*panel, kVolumeMaxX, kVolumeMaxY);
    rig->Shot("settings_panel_changed");
    rig->ClickIn(*panel, kCancelX, kCancelY);
    ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }))
        << "CANCEL left the panel open";
    EXPECT_EQ(rig->SettingsText(), before) << "CANCEL left changes in the settings file";

    // Shown again, the panel has the settings as they were.
    rig->ClickIn(*main, kSettingsX, kSettingsY);
    panel = rig->WaitForDialog(kPanelWidth, kPanelHeight);
    ASSERT_TRUE(panel) << "no settings panel the second time";
    ASSERT_TRUE(rig->WaitForFocus(*panel));
    EXPECT_EQ(SwitchLook(*rig, *panel, kFrameSyncX, kFrameSyncY), syncOn)
        << "the cancelled Frame Sync is still in use";
    EXPECT_EQ(SwitchLook(*rig, *panel, kAudioOffX, kAudioOffY), audioOn)
        << "the cancelled audio switch is still in use";
    rig->ClickIn(*panel, kFrameSyncX, kFrameSyncY);
    EXPECT_TRUE(WaitFor([&] {
        return SwitchLook(*rig, *panel, kFrameSyncX, kFrameSyncY) != syncOn;
    })) << "Frame Sync did not change";
    rig->ClickIn(*panel, kConfirmX, kConfirmY);
    ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }))
        << "CONFIRM left the panel open";
    std::string after = before;
    const std::string sync = "TurnOffVsync=false";
    after.replace(after.find(sync), sync.size(), "TurnOffVsync=true");
    EXPECT_EQ(rig->SettingsText(), after) << "CONFIRM wrote more than the one change";
}

}  // namespace
}  // namespace flows
