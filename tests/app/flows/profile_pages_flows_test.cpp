// Flows of the connection-profile pages as a user meets them: the current
// connection saved as a profile over the Wi-Fi network the program joined
// for it takes that network and its stored key along.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"
#include "tests/support/TempDir.h"

namespace flows {
namespace {

// The profile page and the key page over it share their size.
constexpr int kProfileWidth = 350, kProfileHeight = 199;
// The key button beside the SSID box of the profile page.
constexpr int kKeyButtonX = 278, kKeyButtonY = 71;
// The inside of the key page's second key box, the confirmation (its frame
// left out; the first box has its text selected).
constexpr int kKeyInsideX = 143, kKeyInsideY = 105, kKeyInsideWidth = 174, kKeyInsideHeight = 16;
// Nine masked characters are about 55 pixels wide; an empty box shows none.
constexpr int kNineMaskedWidth = 40;

// A viewable profile-sized dialog other than `other`; nullopt when none
// shows within the bound.
std::optional<XWindow> WaitForDialogBesides(FlowRig& rig, const XWindow& other) {
    std::optional<XWindow> found;
    WaitFor([&] {
        for (const XWindow& w : rig.Viewable("PEMU_COMMON")) {
            if (w.id != other.id && w.width == kProfileWidth && w.height == kProfileHeight) {
                found = w;
                return true;
            }
        }
        return false;
    });
    return found;
}

// The settings say that the program has moved the PC onto the receiver's
// network "RX-Hall" (as its Wi-Fi join leaves them) and keep that network's
// key: "Save current as.." names the network, its key button shows the
// stored key (masked), and the saved profile holds both.
TEST_F(Flow, SaveCurrentTakesTheJoinedNetworkAndItsStoredKey) {
    FlowOptions o;
    o.settings = std::string(kQuietSettings) +
                 "isZERIFlag=1\nSelectAPName=RX-Hall\noldAPName=wlan0\nisRestore=1\n"
                 "DeviceNameByVornCipher=RX-Hall\nWifiKeyByVornCipher=hallkey42\n";
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main, MenuChoice{.item = kMenuProfiles, .subItem = 1}))
        << "a right click on the window offered no command menu";
    std::optional<XWindow> page = rig->WaitForDialog(kProfileWidth, kProfileHeight);
    ASSERT_TRUE(page) << "no profile page";
    ASSERT_TRUE(rig->WaitForFocus(*page));
    rig->Type("Hall");  // over the receiver's name
    rig->ClickIn(*page, kKeyButtonX, kKeyButtonY);
    std::optional<XWindow> keys = WaitForDialogBesides(*rig, *page);
    ASSERT_TRUE(keys) << "the key button opened no key page";
    ASSERT_TRUE(rig->WaitForStill(*keys));
    rig->Shot("profile_key_page");
    EXPECT_GT(rig->InkWidth(keys->x + kKeyInsideX, keys->y + kKeyInsideY, kKeyInsideWidth,
                            kKeyInsideHeight),
              kNineMaskedWidth)
        << "the key page shows no key";
    ASSERT_TRUE(rig->WaitForFocus(*keys));
    rig->Key("Return");  // the key as it is
    ASSERT_TRUE(WaitFor([&] {
        for (const XWindow& w : rig->Viewable("PEMU_COMMON")) {
            if (w.id == keys->id) {
                return false;
            }
        }
        return true;
    })) << "Return left the key page open";
    ASSERT_TRUE(rig->WaitForFocus(*page));
    rig->Key("Return");
    const std::string profiles = rig->Folder().File("config") + "/Pemu Quorvane Sender/profile.ini";
    EXPECT_TRUE(WaitFor([&] {
        const std::string text = testsupport::ReadFile(profiles);
        return text.find("ProfileName=Hall\n") != std::string::npos &&
               text.find("SSID=RX-Hall\n") != std::string::npos &&
               text.find("WPAKey=hallkey42\n") != std::string::npos;
    })) << testsupport::ReadFile(profiles);
}

}  // namespace
}  // namespace flows
