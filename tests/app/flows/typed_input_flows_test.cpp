// Flows of what the user types being kept as typed: an address typed into
// the address fields after a click reads as it was typed, a number above
// 255 is refused with a message, a pasted address fills the fields; the
// "Enter IP Address" page says why it refuses an address and takes one with
// blanks around it; the sender's own login code is six digits or nothing;
// a profile keeps its name when a rename to blanks is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"
#include "tests/support/TempDir.h"

namespace flows::typed_input {
namespace {

// The profile pages ("Save current as..", Quick Connect, the profile
// manager and its edit page) are 350 x 199.
constexpr int kPageWidth = 350, kPageHeight = 199;
// The middle of the first address field: on the profile page, on Quick Connect.
constexpr int kProfileFirstFieldX = 126, kProfileFirstFieldY = 96;
constexpr int kQuickFirstFieldX = 182, kQuickFirstFieldY = 91;
// Quick Connect's user name box.
constexpr int kQuickUserX = 242, kQuickUserY = 127;
// The profile manager's Edit.
constexpr int kManagerEditX = 136, kManagerEditY = 176;
// The search page's MANUAL ADD and its prompts (told apart by their titles).
constexpr int kManualAddX = 471, kManualAddY = 212;
constexpr const char* kAddressPageTitle = "Login_IP";
constexpr const char* kCodePromptTitle = "Login_Code";

std::string ProfileFilePath(FlowRig& rig) {
    return rig.Folder().File("config") + "/Pemu Quorvane Sender/profile.ini";
}

// A profile file whose current profile is "Board room" at `address`.
void WriteProfile(FlowRig& rig, const std::string& address) {
    std::ofstream(ProfileFilePath(rig))
        << "[1]\nProfileName=Board room\nSSID=<<Existing Network>>\nServerIP=" << address
        << "\nUserName=flow\nLoginCode=6049\nWPAKey=\n";
}

bool ProfileFileHas(FlowRig& rig, const std::string& line) {
    return testsupport::ReadFile(ProfileFilePath(rig)).find(line + "\n") != std::string::npos;
}

// A message box shows: kept as the artefact `shot`, then closed with
// Return as soon as it has the keyboard; false (a failure added) when none
// came or it stayed.
bool ConfirmMessage(FlowRig& rig, const std::string& shot, const char* what) {
    std::optional<XWindow> box = rig.WaitForDialog(kBoxWidth, kBoxHeight);
    if (!box) {
        ADD_FAILURE() << "no message said why " << what;
        return false;
    }
    rig.WaitForStill(*box);
    rig.Shot(shot);
    if (!rig.WaitForFocus(*box)) {
        ADD_FAILURE() << "the message about " << what << " never had the keyboard";
        return false;
    }
    rig.Key("Return");
    if (!WaitFor([&] { return !rig.WaitForDialog(kBoxWidth, kBoxHeight, 0); })) {
        ADD_FAILURE() << "Return left the message about " << what;
        return false;
    }
    return true;
}

class TypedInputFlow : public Flow {
protected:
    // Logged in (with a current profile at `profileAddress`, when given),
    // an entry of the command menu chosen: the page it opens (350 x 199),
    // with the keyboard; nullopt (skipped or failed) otherwise.
    std::optional<XWindow> PageFromMenu(const MenuChoice& choice,
                                        const std::optional<std::string>& profileAddress,
                                        const char* what) {
        if (!Stage()) {
            return std::nullopt;
        }
        if (profileAddress) {
            WriteProfile(*rig, *profileAddress);
        }
        std::optional<XWindow> main = LoggedIn();
        if (!main) {
            return std::nullopt;
        }
        if (!ChooseFromCommandMenu(*rig, *main, choice)) {
            ADD_FAILURE() << "a right click on the window offered no command menu";
            return std::nullopt;
        }
        std::optional<XWindow> page = rig->WaitForDialog(kPageWidth, kPageHeight);
        if (!page || !rig->WaitForFocus(*page)) {
            ADD_FAILURE() << "no " << what;
            return std::nullopt;
        }
        return page;
    }
    // "Save current as..": the profile page, the receiver's address in its fields.
    std::optional<XWindow> ProfilePage() {
        return PageFromMenu(MenuChoice{.item = kMenuProfiles, .subItem = 1}, std::nullopt,
                            "profile page");
    }
    // "Search Remote Box" with a current profile at 127.0.0.6: Quick
    // Connect, showing that address.
    std::optional<XWindow> QuickConnectOverAnotherAddress() {
        return PageFromMenu(MenuChoice{.item = kMenuSearch}, "127.0.0.6", "Quick Connect page");
    }
    // Return on Quick Connect logs in to the receiver as `user`, and the
    // window returns to it.
    void ExpectConnectedAs(size_t loginsBefore, const std::string& user) {
        rig->Key("Return");
        ASSERT_TRUE(WaitFor([&] { return rig->Logins().size() > loginsBefore; }))
            << "the receiver's address was not connected to";
        EXPECT_EQ(rig->Logins().back().user, user);
        EXPECT_TRUE(rig->WaitForMainWindow()) << "the window did not return to the receiver";
    }
};

// A click into the first field of the address shown, and an address typed
// as it is read: the profile saved holds exactly that address.
TEST_F(TypedInputFlow, ProfilePageKeepsTheAddressTypedAfterAClick) {
    std::optional<XWindow> page = ProfilePage();
    if (!page) {
        return;
    }
    rig->ClickIn(*page, kProfileFirstFieldX, kProfileFirstFieldY);
    rig->Type("192.168.1.100");
    rig->WaitForStill(*page);
    rig->Shot("typed_input_profile_address");
    rig->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return ProfileFileHas(*rig, "ServerIP=192.168.1.100"); }))
        << testsupport::ReadFile(ProfileFilePath(*rig));
}

// A number above 255 typed into a field: a message says which numbers the
// field takes, the field keeps the keyboard (showing 255, selected), and
// the address typed again is the one saved.
TEST_F(TypedInputFlow, ProfilePageRefusesANumberAbove255WithAMessage) {
    std::optional<XWindow> page = ProfilePage();
    if (!page) {
        return;
    }
    rig->ClickIn(*page, kProfileFirstFieldX, kProfileFirstFieldY);
    rig->Type("256.1.1.1");
    ASSERT_TRUE(ConfirmMessage(*rig, "typed_input_address_above_255", "256 was refused"));
    EXPECT_NE(rig->PemuOutput().find("address field: 256 refused"), std::string::npos);
    ASSERT_TRUE(rig->WaitForFocus(*page));
    rig->Type("10.1.1.1");
    rig->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return ProfileFileHas(*rig, "ServerIP=10.1.1.1"); }))
        << testsupport::ReadFile(ProfileFilePath(*rig));
}

// Quick Connect over a saved profile of the network the PC is on shows its
// address, its SSID box off: an address typed at once (the address has the
// keyboard as the page opens), or typed after a click into the first field,
// is exactly the one connected to and saved.
TEST_F(TypedInputFlow, QuickConnectTakesTheAddressTypedOverTheShownOne) {
    for (const bool clickFirst : {false, true}) {
        SCOPED_TRACE(clickFirst ? "after a click into the first field" : "typed at once");
        std::optional<XWindow> quick = QuickConnectOverAnotherAddress();
        if (!quick) {
            return;
        }
        const size_t before = rig->Logins().size();
        if (clickFirst) {
            rig->ClickIn(*quick, kQuickFirstFieldX, kQuickFirstFieldY);
        }
        rig->Type(kReceiverAddress);
        rig->WaitForStill(*quick);
        rig->Shot(clickFirst ? "typed_input_quick_connect" : "typed_input_quick_connect_at_once");
        ExpectConnectedAs(before, "flow");
        EXPECT_TRUE(WaitFor([&] {
            return ProfileFileHas(*rig, std::string("ServerIP=") + kReceiverAddress);
        })) << testsupport::ReadFile(ProfileFilePath(*rig));
        rig.reset();
    }
}

// An address copied with blanks around it (here from the user name box:
// Ctrl+A, Ctrl+C) and pasted into the address fields with Ctrl+V fills all
// four of them.
TEST_F(TypedInputFlow, PastedAddressFillsTheAddressFields) {
    std::optional<XWindow> quick = QuickConnectOverAnotherAddress();
    if (!quick) {
        return;
    }
    const size_t before = rig->Logins().size();
    rig->ClickIn(*quick, kQuickUserX, kQuickUserY);
    rig->KeyWithControl("a");
    rig->Type(std::string("  ") + kReceiverAddress + " ");
    rig->KeyWithControl("a");
    rig->KeyWithControl("c");
    rig->ClickIn(*quick, kQuickFirstFieldX, kQuickFirstFieldY);
    rig->KeyWithControl("v");
    rig->ClickIn(*quick, kQuickUserX, kQuickUserY);
    rig->KeyWithControl("a");
    rig->Type("paste");
    rig->WaitForStill(*quick);
    rig->Shot("typed_input_pasted_address");
    ExpectConnectedAs(before, "paste");
}

// "Enter IP Address" (MANUAL ADD on the search page): a number above 255 is
// refused with a message and the page stays, its text selected; the address
// typed again with blanks around it is taken, and the receiver's code is
// asked for. (In German: the message speaks the user's language.)
TEST_F(TypedInputFlow, EnterIpAddressPageSaysWhyAnAddressIsRefused) {
    FlowOptions o;
    o.settings = std::string(kQuietSettings) + "LanguageID=German\n";
    o.discoverable = false;
    o.asksForCode = true;
    o.conference = ConferenceWithThisPc(1);
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(rig->StartPemu());
    std::optional<XWindow> search = rig->WaitForDialog(kSearchWidth, kSearchHeight);
    ASSERT_TRUE(search) << "no search page";
    rig->ClickIn(*search, kManualAddX, kManualAddY);
    std::optional<XWindow> page = rig->WaitForWindow("PEMU_COMMON", kAddressPageTitle);
    ASSERT_TRUE(page && rig->WaitForFocus(*page)) << "no address page";
    rig->Type("256.1.1.1");
    rig->Key("Return");
    ASSERT_TRUE(ConfirmMessage(*rig, "typed_input_enter_ip_refused", "256.1.1.1 was refused"));
    std::optional<XWindow> still = rig->WaitForWindow("PEMU_COMMON", kAddressPageTitle, 0);
    ASSERT_TRUE(still && still->id == page->id) << "the address page did not stay";
    ASSERT_TRUE(rig->WaitForFocus(*page));
    rig->Type(std::string(" ") + kReceiverAddress + "  ");
    rig->Key("Return");
    std::optional<XWindow> prompt = rig->WaitForWindow("PEMU_COMMON", kCodePromptTitle);
    ASSERT_TRUE(prompt && rig->WaitForFocus(*prompt))
        << "the address with blanks around it was not taken";
    rig->Type(o.loginCode);
    rig->Key("Return");
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the receiver was not logged in to";
}

// "Change Password" of the settings panel: a code that is not six digits
// is refused with a message and nothing is stored; six digits are taken.
// (In Russian: the message speaks the user's language.)
TEST_F(TypedInputFlow, ChangePasswordTakesSixDigitsOnly) {
    FlowOptions o;
    o.settings = std::string(kQuietSettings) + "LanguageID=Russian\n";
    std::optional<XWindow> main = InConference(1, 0, o);
    if (!main) {
        return;
    }
    std::optional<XWindow> panel = OpenSettingsPanel(*main);
    ASSERT_TRUE(panel) << "no settings panel";
    std::optional<XWindow> prompt = OpenChangePassword(*panel);
    ASSERT_TRUE(prompt) << "Change Password asked for nothing";
    rig->Type("12ab5");
    rig->Key("Return");
    ASSERT_TRUE(ConfirmMessage(*rig, "typed_input_code_refused", "12ab5 was refused"));
    ASSERT_TRUE(rig->WaitForFocus(*prompt)) << "the prompt did not stay";
    rig->Type("135790");
    ConfirmCodeAndPanel(*panel, "135790");
}

// The first start's code box holds the same rule: four digits typed over
// the proposed code are refused with a message and nothing is stored; the
// box stays, and six digits typed then are the code kept.
TEST_F(TypedInputFlow, FirstStartTakesASixDigitCodeOnly) {
    std::optional<XWindow> box = FirstStartBox();
    if (!box) {
        return;
    }
    ASSERT_TRUE(rig->WaitForFocus(*box));
    rig->Type("4321");
    rig->Key("Return");
    ASSERT_TRUE(ConfirmMessage(*rig, "typed_input_first_start_code_refused", "4321 was refused"));
    EXPECT_EQ(rig->Setting("FirstTimeStartApplication"), "true") << rig->SettingsText();
    ASSERT_TRUE(rig->WaitForFocus(*box)) << "the first-start box did not stay";
    rig->Type("432109");
    rig->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return rig->Setting("LoginCode") == "432109"; }))
        << rig->SettingsText();
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the program did not go on past the box";
}

// The profile manager's Edit: a name of blanks only is refused with a
// message; the edit cancelled, the profile keeps its name.
TEST_F(TypedInputFlow, ProfileRenameToBlanksIsRefused) {
    std::optional<XWindow> list = PageFromMenu(MenuChoice{.item = kMenuProfiles, .subItem = 2},
                                               kReceiverAddress, "profile manager");
    if (!list) {
        return;
    }
    rig->ClickIn(*list, kManagerEditX, kManagerEditY);
    std::optional<XWindow> edit;
    ASSERT_TRUE(WaitFor([&] {
        for (const XWindow& w : rig->Viewable("PEMU_COMMON")) {
            if (w.id != list->id && w.width == kPageWidth && w.height == kPageHeight) {
                edit = w;
            }
        }
        return edit.has_value();
    })) << "Edit opened no profile page";
    ASSERT_TRUE(rig->WaitForFocus(*edit));
    rig->Type("   ");  // over the name, selected
    rig->Key("Return");
    ASSERT_TRUE(ConfirmMessage(*rig, "typed_input_blank_profile_name", "a blank name was refused"));
    ASSERT_TRUE(rig->WaitForFocus(*edit)) << "the profile page did not stay";
    rig->Key("Escape");
    ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").size() == 1; }))
        << "Escape left the profile page";
    ASSERT_TRUE(rig->WaitForFocus(*list));
    rig->Key("Escape");
    EXPECT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }));
    EXPECT_TRUE(ProfileFileHas(*rig, "ProfileName=Board room"))
        << testsupport::ReadFile(ProfileFilePath(*rig));
}

}  // namespace
}  // namespace flows::typed_input
