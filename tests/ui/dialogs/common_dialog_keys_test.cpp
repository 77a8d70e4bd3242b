// The common dialog by the keyboard alone, on the headless backend: the
// first text box has the keyboard (its text selected) as the dialog shows,
// Tab and Shift+Tab walk the controls in layout order, Space presses the
// skinned button that has the keyboard, the arrows move the volume knob,
// Return presses the default button and Escape cancels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/edit.h"
#include "tests/ui/dialogs/common_dialog_test_support.h"

namespace dialogtest {
namespace {

using ui::CommonDialogWindow;
using ui::CQKCommonDlg;

class CommonDialogKeysTest : public CommonDialogTest {
protected:
    void Press(platform::Key key, uint32_t modifiers = 0) {
        headless->PressKey(key, modifiers);
        headless->ReleaseKey(key, modifiers);
        Pump();
    }
    // The stops the keyboard visits: where it starts, then `steps` Tabs
    // (Shift+Tabs when `backward`).
    std::vector<uint32_t> Walk(CommonDialogWindow& w, int steps, bool backward = false) {
        std::vector<uint32_t> seen{w.KeyboardStopId()};
        for (int i = 0; i < steps; ++i) {
            Press(platform::Key::kTab, backward ? platform::kModShift : 0);
            seen.push_back(w.KeyboardStopId());
        }
        return seen;
    }
};

TEST_F(CommonDialogKeysTest, TabWalksTheControlsInLayoutOrderFromTheFirstTextBox) {
    const struct {
        int type;
        const char* page;
        std::vector<uint32_t> forward;  // from the first stop, round to it again
    } rows[] = {
        {32, "address page", {1005, 10203, 30091, 1005}},
        {30, "code prompt", {1005, 10203, 30091, 1005}},
        // (The SSID box 1005 is off while no Wi-Fi is to be joined.)
        {18, "Quick Connect", {1021, 1010, 10254, 10253, 10242, 1021}},
        {7, "profile page", {1011, 10247, 1021, 1010, 1004, 10254, 10242, 1011}},
        {35, "first start", {1005, 30198, 30199, 30203, 30213, 1005}},
        // No text box: nothing has the keyboard until the first Tab.
        {33,
         "settings panel",
         {0, 30186, 30195, 30187, 30188, 30226, 20236, 20230, 20234, 20235, 30186}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.page);
        CommonDialogWindow& w = Open(r.type);
        const int steps = static_cast<int>(r.forward.size()) - 1;
        EXPECT_EQ(Walk(w, steps), r.forward);
        // Shift+Tab walks back the same way.
        std::vector<uint32_t> backward(r.forward.rbegin(), r.forward.rend());
        if (backward.back() == 0) {
            backward.pop_back();  // Shift+Tab never comes back to "nothing"
        }
        EXPECT_EQ(Walk(w, static_cast<int>(backward.size()) - 1, true), backward);
        wm->Destroy(w.Window());
        Pump();
    }
}

// What is typed as soon as the first start's box shows replaces the code it
// proposes; Return is its ENTER, which keeps the typed code.
TEST_F(CommonDialogKeysTest, TypingAtOnceReplacesTheProposedCodeAndReturnKeepsIt) {
    CQKCommonDlg& d = Dialog(35);
    d.SetLoginCode("581745");
    CommonDialogWindow& w = Open(d);
    auto* box = dynamic_cast<platform::Edit*>(w.FindControl(1005));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->HasFocus());
    for (char c : std::string("432109")) {
        headless->TypeChar(static_cast<uint32_t>(c));
    }
    Pump();
    EXPECT_EQ(box->Text(), "432109");
    Press(platform::Key::kReturn);
    EXPECT_EQ(w.EndResult(), std::optional<int>(ui::kIdOk));
    EXPECT_EQ(d.LoginCode(), "432109");
}

TEST_F(CommonDialogKeysTest, SpaceSwitchesTheFocusedSwitchAndReturnConfirmsThePanel) {
    CQKCommonDlg& d = Dialog(33);
    d.SetTurnOffVsync(false);
    d.SetVolume(40);
    CommonDialogWindow& w = Open(d);
    Press(platform::Key::kTab);  // volume down
    Press(platform::Key::kTab);  // the knob: the arrows move it a tenth of its way
    Press(platform::Key::kRight);
    EXPECT_EQ(w.VolumeValue(), 54);
    Press(platform::Key::kLeft);
    Press(platform::Key::kLeft);
    EXPECT_EQ(w.VolumeValue(), 26);
    for (int i = 0; i < 3; ++i) {
        Press(platform::Key::kTab);  // volume up, audio, Frame Sync
    }
    ASSERT_EQ(w.KeyboardStopId(), 30226u);
    Press(platform::Key::kSpace);
    EXPECT_TRUE(d.TurnOffVsync());
    EXPECT_FALSE(w.Ended()) << "Space pressed more than the switch";
    // The mark around the switch that has the keyboard.
    const Rect r = w.FindWidget(30226)->GetRect();
    EXPECT_EQ(w.BackBuffer()->PixelAt(r.left - 2, r.top + r.Height() / 2),
              platform::Argb(0xFF2F7FD6u));
    // A click elsewhere takes the mark away.
    ClickWidget(w, 30188);
    EXPECT_EQ(w.KeyboardStopId(), 0u);
    EXPECT_NE(w.BackBuffer()->PixelAt(r.left - 2, r.top + r.Height() / 2),
              platform::Argb(0xFF2F7FD6u));
    auto applied = [&] {
        const std::vector<std::string> calls = pages.Calls();
        return std::count(calls.begin(), calls.end(), "ApplyVolumePageSettings");
    };
    const auto before = applied();
    Press(platform::Key::kReturn);
    EXPECT_EQ(w.EndResult(), std::optional<int>(ui::kIdOk));
    EXPECT_EQ(applied(), before + 1) << "Return did not confirm the panel";
}

// Return on the receiver's access-point-client page is its OK: the settings
// typed are applied, not dropped with the page.
TEST_F(CommonDialogKeysTest, ReturnAppliesTheAccessPointClientPage) {
    Open(21);
    Press(platform::Key::kReturn);
    const std::vector<std::string> calls = pages.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ApplyApClientSettings"), 1);
}

// Escape on the search page is its close button: the page ends as closed,
// which its creator takes for "to the tray".
TEST_F(CommonDialogKeysTest, EscapeClosesTheSearchPage) {
    CommonDialogWindow& page = Open(28);
    Press(platform::Key::kReturn);
    EXPECT_FALSE(page.Ended()) << "Return has nothing to press on the search page";
    Press(platform::Key::kEscape);
    EXPECT_EQ(page.EndResult(), std::optional<int>(ui::kIdCancel));
    EXPECT_EQ(page.ResultCode(), 2);
}

}  // namespace
}  // namespace dialogtest
