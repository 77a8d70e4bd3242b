// The fixture of the flow tests: the stage (FlowRig) of one test, the places
// on the program's windows that the flows click, and the steps that many
// flows begin with (logged in, in a conference, at the first start).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/app/flows/flow_rig.h"

namespace flows {

// Requests of the command channel the flows look for.
constexpr uint8_t kStartPlayImage = 0x86;
constexpr uint8_t kStartPlayAckImage = 0x8c;  // the start of newer receivers
constexpr uint8_t kLogin = 0x84, kLoginEx = 0x92;

// Places on the main window (client coordinates) and its dialogs.
constexpr int kSettingsX = 451, kSettingsY = 13;              // the settings button
constexpr int kPanelWidth = 270, kPanelHeight = 148;          // the settings panel
constexpr int kConfirmX = 142, kConfirmY = 126;               // its CONFIRM
constexpr int kCancelX = 220, kCancelY = 126;                 // its CANCEL
constexpr int kChangePasswordX = 209, kChangePasswordY = 91;  // its "Change Password"
// Its note that receivers need a login code.
constexpr int kNoteX = 8, kNoteY = 106, kNoteWidth = 254, kNoteHeight = 12;
constexpr int kCloseX = 505, kCloseY = 13;      // the close button
constexpr int kNameX = 40, kNameY = 13;         // the receiver's name
constexpr int kBlankX = 260, kBlankY = 215;     // the window's empty bottom
constexpr int kTileX[] = {142, 383, 142, 383};  // the middle of tiles 1 to 4
constexpr int kTileY[] = {117, 117, 290, 290};
constexpr int kNoticeWidth = 320, kNoticeHeight = 86;  // "Auto Reconnecting"
constexpr int kNoticeCancelX = 165, kNoticeCancelY = 56;
constexpr int kSearchWidth = 526, kSearchHeight = 230;  // the search page
constexpr int kFirstStartWidth = 526, kFirstStartHeight = 230;
constexpr int kEnterX = 376, kEnterY = 209;                // the first-start box's ENTER
constexpr int kTroubleshootX = 376, kTroubleshootY = 212;  // the search page's TROUBLESHOOT
constexpr int kOwnTileBesidePanelX = 450;  // this PC's tile (tile 2) where the panel leaves it
constexpr int kLoginBoxWidth = 270, kLoginBoxHeight = 130;  // the receiver's login box
constexpr int kBoxWidth = 340, kBoxHeight = 128;            // message boxes
constexpr int kBoxOkX = 169, kBoxOkY = 108;                 // their OK
// The media page: its button on the main window's title bar, its Play
// button, and the receiver's request to play.
constexpr int kMediaButtonX = 423, kMediaButtonY = 13;
constexpr int kMediaPlayX = 48, kMediaButtonsY = 188;
constexpr uint8_t kPlayVideoRequest = 0xa0;

// Makes a clip of `seconds` from ffmpeg's test picture and a tone, with the
// codecs `codecs` (ffmpeg's options, "-c:v mpeg4 -c:a aac"); false when
// ffmpeg cannot. Its path is typed, so it should hold no capital letter.
inline bool MakeClip(const std::string& path, int seconds, const std::string& codecs) {
    const std::string make =
        "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i "
        "sine=frequency=440 -t " +
        std::to_string(seconds) + " " + codecs + " -y '" + path + "'";
    return std::system(make.c_str()) == 0;
}

// The quiet settings with no login code (as shipped).
inline std::string SettingsWithoutLoginCode() {
    std::string settings = kQuietSettings;
    const std::string coded = "LoginCode=6049\n";
    settings.replace(settings.find(coded), coded.size(), "LoginCode=\n");
    return settings;
}

// Settings of the very first start (its code box and language choice).
constexpr const char* kFirstStartSettings =
    "[Quorvane_Sender]\nFirstTimeStartApplication=true\nLogFile=flow_sdk.log\n"
    "ShowResolutionConfirm=false\nEnableZAMP=false\n";

// A PC whose screen, 1024 wide, may grow by a monitor of its size beside it
// (the extended screen), logged in to a receiver whose conference lists it
// after one other sender.
inline FlowOptions ExtendableScreenOptions() {
    FlowOptions o;
    o.conference = ConferenceWithThisPc(1);
    o.screenWidth = 2048;
    o.shownWidth = 1024;
    return o;
}

// Starts pemu for a user whose LANG is `locale` ("de_DE.UTF-8"); false when
// it cannot start.
inline bool StartPemuInLocale(FlowRig& rig, const char* locale) {
    const char* old = std::getenv("LANG");
    const std::string saved = old ? old : "";
    setenv("LANG", locale, 1);
    const bool started = rig.StartPemu();
    if (old) {
        setenv("LANG", saved.c_str(), 1);
    } else {
        unsetenv("LANG");
    }
    return started;
}

class Flow : public testing::Test {
protected:
    // Builds the stage; false (the test skipped) when it cannot stand.
    bool Stage(FlowOptions options = {}) {
        rig = std::make_unique<FlowRig>(std::move(options));
        if (!rig->SkipReason().empty()) {
            CannotStage(rig->SkipReason());
            return false;
        }
        return true;
    }
    // Starts pemu and waits for its main window, logged in to the receiver.
    std::optional<XWindow> LoggedIn() {
        if (!rig->StartPemu()) {
            ADD_FAILURE() << "pemu did not start";
            return std::nullopt;
        }
        std::optional<XWindow> main = rig->WaitForMainWindow();
        if (!main) {
            ADD_FAILURE() << "the main window never showed the receiver";
        }
        return main;
    }
    // The settings panel, opened by its button on `main`.
    std::optional<XWindow> OpenSettingsPanel(const XWindow& main) {
        rig->ClickIn(main, kSettingsX, kSettingsY);
        return rig->WaitForDialog(kPanelWidth, kPanelHeight);
    }
    // Starts pemu logged in to the receiver and opens the settings panel on
    // its main window; nullopt (the failure reported) when either does not
    // show.
    std::optional<XWindow> SettingsPanelOnceLoggedIn() {
        std::optional<XWindow> main = LoggedIn();
        if (!main) {
            return std::nullopt;
        }
        std::optional<XWindow> panel = OpenSettingsPanel(*main);
        if (!panel) {
            ADD_FAILURE() << "no settings panel";
        }
        return panel;
    }
    // The panel's "Change Password": its prompt (the size of the login
    // box), once it has the keyboard.
    std::optional<XWindow> OpenChangePassword(const XWindow& panel) {
        rig->ClickIn(panel, kChangePasswordX, kChangePasswordY);
        std::optional<XWindow> prompt = rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight);
        if (!prompt || !rig->WaitForFocus(*prompt)) {
            return std::nullopt;
        }
        return prompt;
    }
    // Return confirms the code typed in the prompt, and once the panel has
    // the keyboard again, the panel: `code` is stored.
    void ConfirmCodeAndPanel(const XWindow& panel, const std::string& code) {
        rig->Key("Return");
        ASSERT_TRUE(WaitFor([&] {
            return !rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight, 0);
        })) << "Return left the prompt";
        ASSERT_TRUE(rig->WaitForFocus(panel));
        rig->Key("Return");
        EXPECT_TRUE(WaitFor([&] { return rig->Setting("LoginCode") == code; }))
            << rig->SettingsText();
    }
    // Starts pemu, answers the receiver's login box with `code` as soon as
    // it has the keyboard, and waits for the main window, logged in.
    std::optional<XWindow> LoggedInWithCode(const std::string& code) {
        if (!rig->StartPemu()) {
            ADD_FAILURE() << "pemu did not start";
            return std::nullopt;
        }
        std::optional<XWindow> box = rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight);
        if (!box || !rig->WaitForFocus(*box)) {
            ADD_FAILURE() << "no login box";
            return std::nullopt;
        }
        rig->Type(code);
        rig->Key("Return");
        std::optional<XWindow> main = rig->WaitForMainWindow();
        if (!main) {
            ADD_FAILURE() << "the login with the code failed";
        }
        return main;
    }
    // How wide the settings panel's note that receivers need a login code
    // is drawn (about 230 pixels in English; none with a code).
    int NoteInk(const XWindow& panel) {
        return rig->InkWidth(panel.x + kNoteX, panel.y + kNoteY, kNoteWidth, kNoteHeight);
    }
    // Projection starts the receiver got.
    size_t Starts() { return rig->Requests(kStartPlayImage) + rig->Requests(kStartPlayAckImage); }
    // A projection that runs: the receiver got its start and pictures, and
    // the program's start has ended (its log says the session projects). A
    // receiver lost before that end is a start that failed, not a lost
    // projection.
    bool ProjectionRuns() {
        return WaitFor([&] { return Starts() > 0 && rig->Image()->MessageCount() > 0; }) &&
               WaitFor([&] { return rig->AppLog().find("-> projecting") != std::string::npos; });
    }
    // The first start: pemu started, its first-start box shown; nullopt
    // (skipped or failed) otherwise.
    std::optional<XWindow> FirstStartBox() {
        FlowOptions o;
        o.settings = kFirstStartSettings;
        if (!Stage(o)) {
            return std::nullopt;
        }
        if (!rig->StartPemu()) {
            ADD_FAILURE() << "pemu did not start";
            return std::nullopt;
        }
        std::optional<XWindow> box = rig->WaitForDialog(kFirstStartWidth, kFirstStartHeight);
        if (!box) {
            ADD_FAILURE() << "no first-start box";
        }
        return box;
    }
    // Logged in to a receiver whose conference lists this PC (after
    // `others` senders unless `o` names the conference), once `refreshes`
    // conference questions went out; nullopt (skipped or failed) otherwise.
    std::optional<XWindow> InConference(int others, size_t refreshes, FlowOptions o = {}) {
        if (o.conference.empty()) {
            o.conference = ConferenceWithThisPc(others);
        }
        if (!Stage(std::move(o))) {
            return std::nullopt;
        }
        std::optional<XWindow> main = LoggedIn();
        if (main &&
            !WaitFor([&] { return rig->ForwardedCount("GET_CONFERENCE_INFO") >= refreshes; })) {
            ADD_FAILURE() << "the window asked for the conference fewer than " << refreshes
                          << " times";
            return std::nullopt;
        }
        return main;
    }
    // The media page opened by its button on `main`, `clip` typed into its
    // path box (which has the keyboard as the page opens) and played: the
    // page once the receiver, asked to play the clip, has fetched it whole
    // as a player does (what it got in `played`); nullopt (the failure
    // reported) otherwise.
    std::optional<XWindow> PlayedOnTheMediaPage(const XWindow& main, const std::string& clip,
                                                std::string* played = nullptr) {
        rig->ClickIn(main, kMediaButtonX, kMediaButtonY);
        std::optional<XWindow> page = rig->WaitForWindow("PEMU_MEDIA");
        if (!page || !rig->WaitForFocus(*page)) {
            ADD_FAILURE() << "no media page with the keyboard";
            return std::nullopt;
        }
        rig->Type(clip);
        rig->ClickIn(*page, kMediaPlayX, kMediaButtonsY);
        if (!WaitFor([&] { return rig->Requests(kPlayVideoRequest) > 0; })) {
            ADD_FAILURE() << "no play request";
            return std::nullopt;
        }
        const std::optional<std::string> got = rig->PlayedFile();
        if (!got) {
            ADD_FAILURE() << "the receiver could not fetch the clip";
            return std::nullopt;
        }
        if (played) {
            *played = *got;
        }
        return page;
    }
    void TearDown() override {
        if (rig && HasFailure()) {
            rig->Shot(std::string("failed_") +
                      testing::UnitTest::GetInstance()->current_test_info()->name());
            std::printf("%s\n", rig->Report().c_str());
        }
    }

    std::unique_ptr<FlowRig> rig;
};

// Items of the command menu (a right click on the main window), counted
// from its top by the Down key.
constexpr int kMenuSearch = 3;
constexpr int kMenuMirror = 4;
constexpr int kMenuExtend = 5;
constexpr int kMenuAutoPower = 14;
constexpr int kMenuProfiles = 18;  // a group: its first entry is "Save current as.."

struct MenuChoice {
    int item = 0;      // the entry, by Down presses from the top
    int subItem = 0;   // above 0: the entry of the item's group, opened with Right
    int x = kBlankX;   // where on the window the right click goes
    std::string shot;  // non-empty: the menu is kept as flow_<shot>.png before the choice
};

// Opens the command menu with a right click on the window and chooses an
// entry by the keyboard; false when no menu showed. (A second right click
// on the same spot within the double-click time is a double click: a flow
// that opens the menu again soon clicks elsewhere, with `x`.)
inline bool ChooseFromCommandMenu(FlowRig& rig, const XWindow& main, const MenuChoice& choice) {
    rig.RightClickIn(main, choice.x, kBlankY);
    if (!WaitFor([&] { return !rig.Viewable("BitmapMenu").empty(); })) {
        return false;
    }
    for (int i = 0; i < choice.item; ++i) {
        rig.Key("Down");
    }
    if (choice.subItem > 0) {
        rig.Key("Right");
        for (int i = 1; i < choice.subItem; ++i) {
            rig.Key("Down");
        }
    }
    if (!choice.shot.empty()) {
        for (const XWindow& menu : rig.Viewable("BitmapMenu")) {
            rig.WaitForStill(menu);
        }
        rig.Shot(choice.shot);
    }
    rig.Key("Return");
    return WaitFor([&] { return rig.Viewable("BitmapMenu").empty(); });
}

inline bool ChooseFromCommandMenu(FlowRig& rig, const XWindow& main, int item) {
    return ChooseFromCommandMenu(rig, main, MenuChoice{.item = item});
}

}  // namespace flows
