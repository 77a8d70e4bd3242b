// Flows of the dialogs as a keyboard user meets them: every box that asks
// for text has the focus when it shows, so what is typed at once lands in
// it; Tab and Shift+Tab walk the controls in the order they are laid out;
// Return presses the default button and Escape cancels. And work that runs
// behind a dialog never holds the user's answer back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"
#include "tests/support/TempDir.h"

namespace flows {
namespace {

// The search page's MANUAL ADD, and the prompts of the address and the code
// (told apart by their titles).
constexpr int kManualAddX = 471, kManualAddY = 212;
constexpr const char* kAddressPageTitle = "Login_IP";
constexpr const char* kCodePromptTitle = "Login_Code";
// The Quick Connect page that "Search Remote Box" opens without a profile.
constexpr int kQuickWidth = 350, kQuickHeight = 199;

// The one viewable common dialog titled `title`; nullopt when none shows
// within the bound.
std::optional<XWindow> WaitForTitled(FlowRig& rig, const std::string& title) {
    return rig.WaitForWindow("PEMU_COMMON", title);
}

// Starts pemu (its receiver out of discovery's reach) and waits for its
// search page; nullopt (a failure added) when it does not come.
std::optional<XWindow> SearchPage(FlowRig& rig) {
    if (!rig.StartPemu()) {
        ADD_FAILURE() << "pemu did not start";
        return std::nullopt;
    }
    std::optional<XWindow> page = rig.WaitForDialog(kSearchWidth, kSearchHeight);
    if (!page) {
        ADD_FAILURE() << "no search page";
    }
    return page;
}

// Types `text` as soon as the prompt titled `title` shows and confirms it
// with Return; false (a failure added, naming `what`) when none came.
bool AnswerPrompt(FlowRig& rig, const char* title, const std::string& text, const char* what) {
    std::optional<XWindow> prompt = WaitForTitled(rig, title);
    if (!prompt || !rig.WaitForFocus(*prompt)) {
        ADD_FAILURE() << what << " was not asked for";
        return false;
    }
    rig.Type(text);
    rig.Key("Return");
    return true;
}

// Presses MANUAL ADD on the search page and answers its address page.
bool ManualAdd(FlowRig& rig, const XWindow& page, const std::string& address) {
    rig.ClickIn(page, kManualAddX, kManualAddY);
    return AnswerPrompt(rig, kAddressPageTitle, address, "the receiver's address");
}

bool AnswerCodePrompt(FlowRig& rig, const std::string& code) {
    return AnswerPrompt(rig, kCodePromptTitle, code, "the receiver's code");
}

// The codes of the logins the receiver got, in order.
std::vector<std::string> LoginCodes(FlowRig& rig) {
    std::vector<std::string> codes;
    for (const FlowRig::SentLogin& l : rig.Logins()) {
        codes.push_back(l.code);
    }
    return codes;
}

// The stage of a MANUAL ADD: the search page stays (the receiver is reached
// by its address), and the receiver asks for its code.
FlowOptions ManualAddStage() {
    FlowOptions o;
    o.discoverable = false;
    o.asksForCode = true;
    o.conference = ConferenceWithThisPc(1);
    return o;
}

// MANUAL ADD on the search page, used as a user uses it: each prompt is
// typed into as soon as it shows, and Return confirms. A wrong code brings
// the code prompt back, which again takes what is typed at once; the right
// code logs in, and no login ever goes out with an empty code.
TEST_F(Flow, ManualAddTakesWhatIsTypedAsSoonAsEachPromptShows) {
    const FlowOptions o = ManualAddStage();
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> page = SearchPage(*rig);
    ASSERT_TRUE(page);
    ASSERT_TRUE(ManualAdd(*rig, *page, kReceiverAddress));
    ASSERT_TRUE(AnswerCodePrompt(*rig, "1111"));
    // "Incorrect LOGIN CODE", confirmed with Return as soon as it shows.
    std::optional<XWindow> box = rig->WaitForDialog(kBoxWidth, kBoxHeight);
    ASSERT_TRUE(box) << "the wrong code was not reported";
    rig->Shot("manual_add_wrong_code");
    ASSERT_TRUE(rig->WaitForFocus(*box));
    rig->Key("Return");
    ASSERT_TRUE(AnswerCodePrompt(*rig, o.loginCode)) << "after the wrong code";
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the right code did not log in";
    EXPECT_EQ(LoginCodes(*rig), (std::vector<std::string>{"1111", o.loginCode}));
}

// The search page looks for receivers every few seconds: a code confirmed
// while such a pass runs is sent all the same (the login waits for the pass
// instead of failing and bringing the address page back).
TEST_F(Flow, ManualAddCodeConfirmedWhileTheSearchRunsLogsIn) {
    const FlowOptions o = ManualAddStage();
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> page = SearchPage(*rig);
    ASSERT_TRUE(page);
    // A pass of the page's search begins (the log says so): MANUAL ADD is
    // pressed and the code confirmed while it runs (it lasts 5 s).
    auto passes = [&] {
        const std::string log = rig->AppLog();
        size_t n = 0;
        for (size_t at = log.find("DeviceDiscover()"); at != std::string::npos;
             at = log.find("DeviceDiscover()", at + 1)) {
            ++n;
        }
        return n;
    };
    const size_t before = passes();
    ASSERT_TRUE(WaitFor([&] { return passes() > before; })) << "the page searched no more";
    ASSERT_TRUE(ManualAdd(*rig, *page, kReceiverAddress));
    ASSERT_TRUE(AnswerCodePrompt(*rig, o.loginCode));
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the code confirmed during the search did not log in";
    EXPECT_EQ(LoginCodes(*rig), (std::vector<std::string>{o.loginCode}));
    EXPECT_TRUE(rig->Viewable("PEMU_COMMON", kAddressPageTitle).empty())
        << "the address page came back";
}

// The close button of the search page while MANUAL ADD waits for a host
// that never answers: the page goes at once, and nothing that the wait
// would have led to follows (no warning, no address page again).
TEST_F(Flow, SearchPageClosesAtOnceWhileAManualAddWaits) {
    constexpr const char* kSilentAddress = "127.0.0.9";
    FlowOptions o;
    o.discoverable = false;
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(rig->StartSilentHost(kSilentAddress)) << "no silent host";
    std::optional<XWindow> page = SearchPage(*rig);
    ASSERT_TRUE(page);
    ASSERT_TRUE(ManualAdd(*rig, *page, kSilentAddress));
    ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON", kAddressPageTitle).empty(); }))
        << "the address page stayed";
    // The page shows that it waits for the host.
    ASSERT_TRUE(WaitFor([&] {
        return rig->PemuOutput().find("connecting to 127.0.0.9") != std::string::npos;
    })) << "the page did not say that it connects";
    rig->Shot("manual_add_connecting");
    rig->ClickIn(*page, kCloseX, kCloseY);
    // Well before the connect would give up by itself (about 10 s).
    EXPECT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }, 3000))
        << "the close button waited for the connect";
    // Nothing comes back once the connect would have given up.
    EXPECT_FALSE(WaitFor([&] { return !rig->Viewable("PEMU_COMMON").empty(); }, 12000))
        << "a window followed the cancelled connect";
    rig->Shot("manual_add_closed");
    EXPECT_EQ(rig->PemuExitStatus(0), -1) << "the program ended";
}

// "Change Password" of the settings panel: the prompt takes the code typed
// as soon as it shows (over the code it shows), Return confirms it and
// Return confirms the panel, which stores the new code.
TEST_F(Flow, ChangePasswordTakesTheCodeTypedAtOnce) {
    std::optional<XWindow> main = InConference(1, 0);
    if (!main) {
        return;
    }
    std::optional<XWindow> panel = OpenSettingsPanel(*main);
    ASSERT_TRUE(panel) << "no settings panel";
    std::optional<XWindow> prompt = OpenChangePassword(*panel);
    ASSERT_TRUE(prompt) << "Change Password asked for nothing";
    rig->Type("135790");
    rig->WaitForStill(*prompt);
    rig->Shot("change_password_typed");
    ConfirmCodeAndPanel(*panel, "135790");
    EXPECT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }))
        << "Return left the panel";
}

// The first start's code box: a code typed at once over the proposed one,
// confirmed with Return, is the code kept (Return is ENTER, never SKIP).
TEST_F(Flow, FirstStartReturnKeepsTheTypedCode) {
    std::optional<XWindow> box = FirstStartBox();
    if (!box) {
        return;
    }
    ASSERT_TRUE(rig->WaitForFocus(*box));
    rig->Type("432109");
    rig->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return rig->Setting("LoginCode") == "432109"; }))
        << rig->SettingsText();
    EXPECT_EQ(rig->Setting("FirstTimeStartApplication"), "false");
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the program did not go on past the box";
}

// Quick Connect by the keyboard alone: the address has the focus (the SSID
// box is off while the receiver is on this network), Tab and Shift+Tab walk
// the boxes in the order they are laid out, and Return connects with what
// was typed.
TEST_F(Flow, QuickConnectIsFilledWithTabAndShiftTab) {
    if (!Stage()) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    const size_t before = rig->Logins().size();
    ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main, kMenuSearch))
        << "a right click on the window offered no command menu";
    std::optional<XWindow> quick = rig->WaitForDialog(kQuickWidth, kQuickHeight);
    ASSERT_TRUE(quick) << "no Quick Connect page";
    ASSERT_TRUE(rig->WaitForFocus(*quick));
    rig->Key("Tab");  // from the address to the user name
    rig->Type("keyboard");
    rig->Key("ISO_Left_Tab");  // Shift+Tab: back to the address
    rig->Type(kReceiverAddress);
    rig->WaitForStill(*quick);
    rig->Shot("quick_connect_by_keys");
    rig->Key("Return");
    ASSERT_TRUE(WaitFor([&] { return rig->Logins().size() > before; }))
        << "Return connected to nothing";
    EXPECT_EQ(rig->Logins().back().user, "keyboard");
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the window did not return to the receiver";
}

// The settings panel by the keyboard: Tab walks its controls row by row
// (volume down, the knob, volume up, the audio switch, Frame Sync, ...),
// Space switches the one that has the focus, Return confirms the panel.
TEST_F(Flow, SettingsPanelIsWorkedWithTabSpaceAndReturn) {
    FlowOptions o;
    o.settings = std::string(kQuietSettings) + "TurnOffVsync=false\n";
    std::optional<XWindow> main = InConference(1, 0, o);
    if (!main) {
        return;
    }
    rig->ClickIn(*main, kSettingsX, kSettingsY);
    std::optional<XWindow> panel = rig->WaitForDialog(kPanelWidth, kPanelHeight);
    ASSERT_TRUE(panel) << "no settings panel";
    ASSERT_TRUE(rig->WaitForFocus(*panel));
    for (int i = 0; i < 5; ++i) {
        rig->Key("Tab");
    }
    rig->Key("space");
    rig->WaitForStill(*panel);
    rig->Shot("settings_panel_by_keys");
    rig->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }))
        << "Return left the panel";
    EXPECT_TRUE(WaitFor([&] { return rig->Setting("TurnOffVsync") == "true"; }))
        << rig->SettingsText();
    EXPECT_EQ(rig->Setting("TurnOffAudio").value_or("false"), "false")
        << "Space switched another control";
}

// The current connection saved as a profile by the keyboard alone: the
// profile page ("Save current as..") has its name box focused with the text
// selected, Tab walks the page in layout order (name, the key button beside
// the SSID, the address, the user name: a box entered by Tab has its text
// selected, so typing replaces it), and Return saves.
TEST_F(Flow, ProfilePageIsFilledWithTabAndSavedWithReturn) {
    if (!Stage()) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main, MenuChoice{.item = kMenuProfiles, .subItem = 1}))
        << "a right click on the window offered no command menu";
    std::optional<XWindow> page = rig->WaitForDialog(350, 199);
    ASSERT_TRUE(page) << "no profile page";
    ASSERT_TRUE(rig->WaitForFocus(*page));
    rig->Type("Hall");  // over the receiver's name
    // (The SSID box is off: the receiver is on this network.)
    rig->Key("Tab");  // the key button beside it
    rig->Key("Tab");  // the address, kept
    rig->Key("Tab");  // the user name
    rig->Type("keys");
    rig->WaitForStill(*page);
    rig->Shot("profile_page_by_keys");
    rig->Key("Return");
    const std::string profiles = rig->Folder().File("config") + "/Pemu Quorvane Sender/profile.ini";
    EXPECT_TRUE(WaitFor([&] {
        const std::string text = testsupport::ReadFile(profiles);
        return text.find("ProfileName=Hall\n") != std::string::npos &&
               text.find(std::string("ServerIP=") + kReceiverAddress + "\n") != std::string::npos &&
               text.find("UserName=keys\n") != std::string::npos;
    })) << testsupport::ReadFile(profiles);
}

}  // namespace
}  // namespace flows
