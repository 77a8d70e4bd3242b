// Flows of the main window and its receiver session, as a user meets them:
// the real program on a private X server, driven by keys and clicks, judged
// by what the receiver simulator received, the settings file, the X
// server's windows and screenshots.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"
#include "tests/receiver/command/CommandWire.h"

namespace flows {
namespace {

// Under CI a flow whose stage cannot stand fails, so CI never counts a flow
// it did not run as passed; elsewhere (no root, say) it is skipped.
TEST(FlowStage, AStageThatCannotStandFailsUnderCi) {
    const char* old = std::getenv("CI");
    const std::string saved = old ? old : "";
    setenv("CI", "true", 1);
    EXPECT_NONFATAL_FAILURE(CannotStage("Xvfb is not installed"), "Xvfb is not installed");
    if (old) {
        setenv("CI", saved.c_str(), 1);
    } else {
        unsetenv("CI");
    }
}

TEST_F(Flow, FindsTheReceiverAndShowsItsSenders) {
    std::optional<XWindow> main = InConference(1, 0);
    if (!main) {
        return;
    }
    EXPECT_TRUE(WaitFor([&] { return rig->ForwardedWith("GET_CONFERENCE_INFO").has_value(); }))
        << "the main window never asked who takes part";
    EXPECT_EQ(main->width, 526);
    EXPECT_EQ(main->height, 230);
    rig->Shot("two_tiles");
    EXPECT_TRUE(rig->Command()->Errors().empty());
}

// With a window manager the first click on the window counts (the window
// knows where its frame put it), and the settings panel closed with CANCEL
// changes no setting.
TEST_F(Flow, SettingsPanelOpensAtTheFirstClickAndCancelKeepsTheSettings) {
    std::optional<XWindow> main = InConference(1, 0);
    if (!main) {
        return;
    }
    const std::string before = rig->SettingsText();
    // After a conference refresh, which sets the window's height again.
    ASSERT_TRUE(WaitFor([&] { return rig->ForwardedCount("GET_CONFERENCE_INFO") >= 2; }));
    rig->ClickIn(*main, kSettingsX, kSettingsY);
    std::optional<XWindow> panel = rig->WaitForDialog(kPanelWidth, kPanelHeight);
    ASSERT_TRUE(panel) << "the first click on the settings button did nothing";
    rig->ClickIn(*panel, kCancelX, kCancelY);
    ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }));
    EXPECT_EQ(rig->SettingsText(), before);
}

// With no login code (the shipped settings), the settings panel says that
// receivers cannot connect until one is set, below its language and password
// buttons; with a code (the other flows) that place stays empty.
TEST_F(Flow, SettingsPanelSaysReceiversNeedALoginCodeWhileThereIsNone) {
    FlowOptions o;
    o.settings = SettingsWithoutLoginCode();
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    std::optional<XWindow> panel = OpenSettingsPanel(*main);
    ASSERT_TRUE(panel) << "no settings panel";
    auto ink = [&] { return NoteInk(*panel); };
    // The English line is about 230 pixels wide.
    EXPECT_TRUE(WaitFor([&] { return ink() > 150; }, 5000))
        << "no note in the panel (ink " << ink() << " pixels wide)";
    rig->Shot("settings_panel_no_code");
    rig->ClickIn(*panel, kCancelX, kCancelY);
    ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }));
    EXPECT_EQ(rig->Setting("LoginCode"), "");
}

// The receiver's name box: Esc and a click elsewhere leave the name as it
// is, Enter renames the receiver (SET_RECVNAME with the character count);
// the conference refresh goes on after each.
TEST_F(Flow, RenameBoxCommitsOnEnterOnly) {
    std::optional<XWindow> main = InConference(1, 0);
    if (!main) {
        return;
    }
    // The width of the title's text on the bar.
    auto titleWidth = [&] { return rig->InkWidth(main->x + 14, main->y + 6, 186, 15); };
    const int named = titleWidth();  // "Flow receiver"
    ASSERT_GT(named, 40) << "the title shows no receiver name";
    auto refreshesGoOn = [&] {
        const size_t now = rig->ForwardedCount("GET_CONFERENCE_INFO");
        return WaitFor([&] { return rig->ForwardedCount("GET_CONFERENCE_INFO") > now; });
    };
    auto typeName = [&](const std::string& name) {
        rig->ClickIn(*main, kNameX, kNameY);
        rig->Key("End");
        for (int i = 0; i < 20; ++i) {
            rig->Key("BackSpace");
        }
        rig->Type(name);
    };
    struct Case {
        const char* how;
        std::function<void()> end;
    };
    const Case cancels[] = {
        {"Esc", [&] { rig->Key("Escape"); }},
        {"a click elsewhere", [&] { rig->ClickIn(*main, kBlankX, kBlankY); }},
    };
    for (const Case& c : cancels) {
        SCOPED_TRACE(c.how);
        typeName("Kept");
        c.end();
        EXPECT_TRUE(refreshesGoOn()) << "the tiles stopped updating";
        EXPECT_FALSE(rig->ForwardedWith("SET_RECVNAME")) << "renamed although cancelled";
    }
    typeName("Board");
    rig->Shot("rename_typed");
    rig->Key("Return");
    ASSERT_TRUE(WaitFor([&] { return rig->ForwardedWith("SET_RECVNAME").has_value(); }))
        << "Enter sent no rename";
    const std::string sent = *rig->ForwardedWith("SET_RECVNAME");
    EXPECT_NE(sent.find("SET_RECVNAME05Board"), std::string::npos) << sent;
    // The title follows: "Board" is well under two thirds of "Flow receiver"
    // wide.
    EXPECT_TRUE(WaitFor([&] {
        const int width = titleWidth();
        return width > 10 && width < named * 2 / 3;
    })) << "the title kept the old name ("
        << titleWidth() << " of " << named << " pixels wide)";
    EXPECT_TRUE(refreshesGoOn()) << "the tiles stopped updating";
    rig->Shot("renamed");
}

// The close button hides the window to the tray, where the icon is; the
// program runs on.
TEST_F(Flow, CloseButtonHidesToTheTray) {
    if (!Stage()) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    rig->ClickIn(*main, kCloseX, kCloseY);
    EXPECT_TRUE(WaitFor([&] { return rig->Viewable("Pemu Quorvane Sender").empty(); }))
        << "the close button left the window";
    EXPECT_EQ(rig->PemuExitStatus(500), -1) << "the program ended";
    rig->Shot("hidden_to_tray");
}

// The tray icon takes its size in a GTK tray (the tray sizes it from the
// icon's size hints): the tray's panel, which shows with its first icon,
// is an icon wide, not a pixel or three.
TEST_F(Flow, TrayIconHasItsSizeInTheTray) {
    if (!Stage()) {
        return;
    }
    ASSERT_TRUE(LoggedIn());
    std::optional<XWindow> panel = rig->WaitForWindow("trayer");
    ASSERT_TRUE(panel) << "the tray shows no icon";
    EXPECT_TRUE(WaitFor([&] {
        std::optional<XWindow> now = rig->WaitForWindow("trayer", {}, 0);
        return now && now->width >= 16;
    })) << "the tray icon is "
        << panel->width << " pixels wide";
    rig->Shot("tray_icon");
}

// Without a tray the close button minimises, and the settings button
// offers the tray menu's commands: its Exit ends the program.
TEST_F(Flow, WithoutATrayCloseMinimisesAndTheSettingsButtonOffersExit) {
    FlowOptions o;
    o.tray = false;
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    rig->ClickIn(*main, kCloseX, kCloseY);
    EXPECT_TRUE(WaitFor([&] { return rig->Viewable("Pemu Quorvane Sender").empty(); }))
        << "the close button left the window";
    ASSERT_EQ(rig->PemuExitStatus(500), -1) << "the program ended";
    // Back from the minimised state by a second start, as a user does.
    EXPECT_EQ(rig->RunPemu({}), 0);
    main = rig->WaitForMainWindow();
    ASSERT_TRUE(main) << "the window did not come back";
    rig->ClickIn(*main, kSettingsX, kSettingsY);
    ASSERT_TRUE(WaitFor([&] { return !rig->Viewable("BitmapMenu").empty(); }))
        << "the settings button offered no menu";
    rig->Shot("tray_menu_in_window");
    rig->Key("Up");
    rig->Key("Return");
    EXPECT_EQ(rig->PemuExitStatus(), 0) << "Exit did not end the program";
}

// A projection whose receiver died: the reconnect notice shows, and once the
// reconnect gives up (or the user cancels it, at once) the notice closes, the
// search page returns and the search runs again: the receiver that comes back
// is found and logged in to.
TEST_F(Flow, LostProjectionReturnsToTheSearch) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Cancel pressed" : "the reconnect gives up");
        FlowOptions o;
        o.conference = ConferenceWithThisPc(1);
        if (!Stage(o)) {
            return;
        }
        std::optional<XWindow> main = LoggedIn();
        ASSERT_TRUE(main);
        rig->ClickIn(*main, kTileX[1], kTileY[1]);  // this PC's tile
        ASSERT_TRUE(ProjectionRuns()) << "the own tile started no projection";
        rig->StopReceiver();
        std::optional<XWindow> notice = rig->WaitForDialog(kNoticeWidth, kNoticeHeight);
        ASSERT_TRUE(notice) << "no reconnect notice";
        rig->Shot(cancel ? "reconnect_notice" : "reconnect_notice_2");
        if (cancel) {
            rig->ClickIn(*notice, kNoticeCancelX, kNoticeCancelY);
            // At once: well before the reconnect would give up by itself.
            EXPECT_TRUE(WaitFor(
                [&] {
                    return rig->Viewable("PEMU_COMMON", "Auto Reconnecting").empty() &&
                           !rig->WaitForDialog(kNoticeWidth, kNoticeHeight, 0);
                },
                8000))
                << "Cancel left the notice";
        } else {
            EXPECT_TRUE(
                WaitFor([&] { return !rig->WaitForDialog(kNoticeWidth, kNoticeHeight, 0); }, 45000))
                << "the notice stayed after the reconnect gave up";
        }
        EXPECT_TRUE(rig->WaitForDialog(kSearchWidth, kSearchHeight))
            << "the window did not return to the search page";
        ASSERT_TRUE(rig->StartReceiver());
        EXPECT_TRUE(rig->WaitForMainWindow(30000)) << "the receiver that came back was not found";
        EXPECT_TRUE(WaitFor([&] { return rig->Requests(kLoginEx) + rig->Requests(kLogin) > 0; }));
        rig.reset();
    }
}

// TROUBLESHOOT on the search page: the check's result closes the "checking"
// box it opened (which has the page's title), never the page; after OK on
// the result the search page is still up, and the next TROUBLESHOOT checks
// again.
TEST_F(Flow, TroubleshootKeepsTheSearchPageAndChecksAgain) {
    FlowOptions o;
    o.receiverUp = false;  // nothing to find: the search page stays
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(rig->StartPemu());
    std::optional<XWindow> page = rig->WaitForDialog(kSearchWidth, kSearchHeight);
    ASSERT_TRUE(page) << "no search page";
    // The result box is titled "Pemu"; the page and the "checking" box "Pemu ".
    auto resultBox = [&]() -> std::optional<XWindow> {
        for (const XWindow& w : rig->Viewable("PEMU_COMMON", "Pemu")) {
            if (w.width == kBoxWidth && w.height == kBoxHeight) {
                return w;
            }
        }
        return std::nullopt;
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("TROUBLESHOOT " + std::to_string(round));
        rig->ClickIn(*page, kTroubleshootX, kTroubleshootY);
        std::optional<XWindow> result;
        ASSERT_TRUE(WaitFor([&] { return (result = resultBox()).has_value(); })) << "no result box";
        rig->Shot("troubleshoot_result_" + std::to_string(round));
        rig->ClickIn(*result, kBoxOkX, kBoxOkY);
        // The result and the "checking" box gone, the search page alone.
        EXPECT_TRUE(WaitFor([&] {
            return !resultBox() && rig->Viewable("PEMU_COMMON").size() == 1 &&
                   rig->WaitForDialog(kSearchWidth, kSearchHeight, 0);
        })) << "after OK the search page is not alone on screen";
        page = rig->WaitForDialog(kSearchWidth, kSearchHeight, 0);
        ASSERT_TRUE(page) << "the search page went";
    }
}

// A dialog stays above the window it serves, and while it runs a click on
// that window does nothing there: the click on this PC's tile beside the
// settings panel starts no projection, and the panel's CANCEL, clicked next,
// still finds the panel on top.
TEST_F(Flow, AClickBesideTheSettingsPanelLeavesThePanelOnTopAndStartsNothing) {
    std::optional<XWindow> main = InConference(1, 0);
    ASSERT_TRUE(main);
    rig->ClickIn(*main, kSettingsX, kSettingsY);
    std::optional<XWindow> panel = rig->WaitForDialog(kPanelWidth, kPanelHeight);
    ASSERT_TRUE(panel) << "no settings panel";
    rig->ClickIn(*main, kOwnTileBesidePanelX, kTileY[1]);
    // The window manager raises the window clicked; the program puts the
    // panel back on top in its own time (and where the manager placed it).
    EXPECT_TRUE(WaitFor([&] {
        std::optional<XWindow> now = rig->WaitForDialog(kPanelWidth, kPanelHeight, 0);
        if (now) {
            panel = now;
        }
        return rig->TopWindowAt(panel->x + kCancelX, panel->y + kCancelY) == panel->id;
    })) << "the panel stays behind the main window";
    rig->ClickIn(*panel, kCancelX, kCancelY);
    EXPECT_TRUE(WaitFor([&] { return !rig->WaitForDialog(kPanelWidth, kPanelHeight, 0); }))
        << "the panel's CANCEL did not reach the panel";
    rig->Shot("click_beside_panel");
    rig->Command()->Settle();
    EXPECT_EQ(Starts(), 0u) << "the click behind the panel started a projection";
}

// The own tile shows what the session does: while this PC does not project,
// hovering its tile offers play (not pause) and no highlight frame, while
// the sender that projects keeps its frame.
TEST_F(Flow, OwnTileShowsTheIdleSession) {
    std::optional<XWindow> main = InConference(1, 2);
    if (!main) {
        return;
    }
    rig->MovePointer(main->x + kTileX[1], main->y + kTileY[1]);
    auto blue = [&](int x, int y) {
        const long p = rig->Pixel(main->x + x, main->y + y);
        return p >= 0 && (p & 0xFF) > 150 && ((p >> 16) & 0xFF) < 100;
    };
    // The hover shows the play button: blue at its middle (pause has a
    // white gap there).
    EXPECT_TRUE(WaitFor([&] { return blue(kTileX[1], kTileY[1] - 1); }, 5000))
        << "the idle own tile offers no play";
    rig->Shot("own_tile_idle");
    auto framed = [&](int tile) {
        const int left = tile == 0 ? 34 : 275;
        for (int x = left - 1; x <= left + 2; ++x) {
            if (blue(x, kTileY[tile])) {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(framed(1)) << "the idle own tile is framed as projecting";
    EXPECT_TRUE(framed(0)) << "the projecting sender lost its frame";
}

// The four-tile window keeps its height through the conference refreshes
// (every 5 s): it changes only with the tile mode.
TEST_F(Flow, FourTileWindowKeepsItsHeight) {
    FlowOptions o;
    o.conference = ConferenceWithThisPc(3);
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(WaitFor([&] {
        std::optional<XWindow> main = rig->MainWindow();
        return main && main->height == 400;
    })) << "no four-tile window";
    rig->Shot("four_tiles");
    // Two more refreshes watched on the X server: every size the window
    // takes is the four-tile one.
    rig->WatchSizes(*rig->MainWindow());
    const size_t asked = rig->ForwardedCount("GET_CONFERENCE_INFO");
    // Refreshes go one after the other: once the third is asked, the
    // second's answer has been applied.
    ASSERT_TRUE(WaitFor([&] { return rig->ForwardedCount("GET_CONFERENCE_INFO") >= asked + 3; }));
    for (int height : rig->HeightsSeen()) {
        EXPECT_EQ(height, 400) << "the window changed its height between refreshes";
    }
}

// A locked sender's tile asks for its code before the control request goes,
// and the request carries the code typed.
TEST_F(Flow, LockedSenderAsksForItsCode) {
    FlowOptions o;
    o.conference = ConferenceWithThisPc(2);
    o.conference[1].access = "2468";
    o.conference[1].firstLevel = 10;  // a low signal
    std::optional<XWindow> main = InConference(2, 2, o);
    if (!main) {
        return;
    }
    rig->ClickIn(*main, kTileX[1], kTileY[1]);  // the locked sender
    ASSERT_TRUE(WaitFor([&] { return !rig->Viewable("PEMU_COMMON").empty(); }))
        << "no question for the code";
    EXPECT_FALSE(rig->ForwardedWith("NCC_CONTROL")) << "the request went without the code";
    rig->Shot("lock_code_question");
    std::optional<XWindow> question = rig->WaitForWindow("PEMU_COMMON");
    ASSERT_TRUE(question);
    // Typed as soon as the question has the focus: every digit shows as a
    // star in its box.
    ASSERT_TRUE(rig->WaitForFocus(*question));
    auto ink = [&] { return rig->DarkPixels(question->x + 22, question->y + 48, 224, 23); };
    ASSERT_TRUE(rig->WaitForStill(*question));
    const int empty = ink();
    rig->Type("2468");
    EXPECT_TRUE(WaitFor([&] { return ink() > empty + 40; }, 5000)) << "the text box shows no stars";
    rig->Shot("lock_code_typed");
    rig->Key("Return");
    ASSERT_TRUE(WaitFor([&] { return rig->ForwardedWith("NCC_CONTROL").has_value(); }))
        << "no control request after the code";
    EXPECT_NE(rig->ForwardedWith("NCC_CONTROL")->find("2468"), std::string::npos);
}

// A click on the own tile reads the conference again before the projection
// starts, as the window's own refresh does.
TEST_F(Flow, OwnTileClickRefreshesTheConferenceFirst) {
    std::optional<XWindow> main = InConference(1, 2);
    if (!main) {
        return;
    }
    const size_t before = rig->Command()->Frames().size();
    rig->ClickIn(*main, kTileX[1], kTileY[1]);
    ASSERT_TRUE(WaitFor([&] { return Starts() > 0; })) << "no projection";
    bool refreshed = false;
    const std::vector<receiver_sim::ReceivedFrame> frames = rig->Command()->Frames();
    for (size_t i = before; i < frames.size(); ++i) {
        const receiver_sim::SenderFrame& f = frames[i].frame;
        if (f.code == kStartPlayImage || f.code == kStartPlayAckImage) {
            break;
        }
        const std::string text(f.payload.begin(), f.payload.end());
        refreshed = refreshed || (f.code == receiver_sim::wire::kForwardMessage &&
                                  text.find("GET_CONFERENCE_INFO") != std::string::npos);
    }
    EXPECT_TRUE(refreshed) << "the projection started on the tiles of the last refresh";
}

// "pemu -K" with no copy running says so and ends with status 1; it starts
// no window.
TEST_F(Flow, EndingWithoutARunningCopySaysSo) {
    if (!Stage()) {
        return;
    }
    EXPECT_EQ(rig->RunPemu({"-K"}, 10000), 1);
    EXPECT_TRUE(rig->Viewable("PEMU_COMMON").empty());
    EXPECT_FALSE(rig->MainWindow()) << "-K started the program";
}

// The first start speaks the user's language: the locale's catalog is
// taken, and the choice is kept as LanguageID and LANG.
TEST_F(Flow, FirstStartTakesTheUsersLanguage) {
    FlowOptions o;
    o.settings = kFirstStartSettings;
    if (!Stage(o)) {
        return;
    }
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const bool started = rig->StartPemu();
    if (saved.empty()) {
        unsetenv("LC_ALL");
    } else {
        setenv("LC_ALL", saved.c_str(), 1);
    }
    ASSERT_TRUE(started);
    std::optional<XWindow> box = rig->WaitForDialog(kFirstStartWidth, kFirstStartHeight);
    ASSERT_TRUE(box) << "no first-start box";
    rig->Shot("first_start_german");
    EXPECT_EQ(rig->Setting("LanguageID"), "German");
    const std::string registry =
        testsupport::ReadFile(rig->Folder().File("config") + "/Pemu Quorvane Sender/registry.ini");
    EXPECT_NE(registry.find("LANG=de_DE"), std::string::npos) << registry;
}

// The language the settings name speaks from the start, in every window: the
// login box the receiver asks for, and the reconnect notice after the
// receiver is lost (its title is what the X server shows). The same run in
// English is the yardstick for the login box's caption.
TEST_F(Flow, TheChosenLanguageSpeaksFromTheLoginBoxOn) {
    constexpr int kLoginWidth = 270, kLoginHeight = 130;  // the login box
    const struct {
        const char* name;    // LanguageID
        const char* locale;  // LANG of the user
        const char* notice;  // the reconnect notice's title
    } rows[] = {
        {"English", "en_US.UTF-8", "Auto Reconnecting"},
        {"German", "de_DE.UTF-8", "Automatische Wiederverbindung"},
    };
    int captionWidth[2] = {0, 0};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        FlowOptions o;
        o.conference = ConferenceWithThisPc(1);
        o.asksForCode = true;
        o.settings = std::string(kQuietSettings) + "LanguageID=" + rows[i].name + "\n";
        if (!Stage(o)) {
            return;
        }
        ASSERT_TRUE(StartPemuInLocale(*rig, rows[i].locale));
        std::optional<XWindow> box = rig->WaitForDialog(kLoginWidth, kLoginHeight);
        ASSERT_TRUE(box) << "no login box";
        ASSERT_TRUE(rig->WaitForFocus(*box));
        ASSERT_TRUE(rig->WaitForStill(*box));
        rig->Shot(std::string("login_box_") + rows[i].name);
        // The caption "Enter Password" on the box's plain top.
        captionWidth[i] = rig->InkWidth(box->x + 1, box->y + 17, kLoginWidth - 2, 13);
        rig->Type(FlowOptions().loginCode);
        rig->Key("Return");
        std::optional<XWindow> main = rig->WaitForMainWindow();
        ASSERT_TRUE(main) << "the login with the code failed";
        rig->ClickIn(*main, kTileX[1], kTileY[1]);  // this PC's tile
        ASSERT_TRUE(ProjectionRuns()) << "the own tile started no projection";
        rig->StopReceiver();
        ASSERT_TRUE(rig->WaitForDialog(kNoticeWidth, kNoticeHeight)) << "no reconnect notice";
        rig->Shot(std::string("reconnect_notice_") + rows[i].name);
        EXPECT_FALSE(rig->Viewable("PEMU_COMMON", rows[i].notice).empty())
            << "the notice is not titled \"" << rows[i].notice << "\"\n"
            << rig->Report();
        rig.reset();
    }
    // "Passwort eingeben" is wider than "Enter Password" in the same font.
    EXPECT_GT(captionWidth[0], 40);
    EXPECT_GT(captionWidth[1], captionWidth[0] + 10)
        << "the login box's caption kept its English width";
}

// The media page: the title bar's button opens it with the receiver of the
// session listed and checked; a clip typed in plays on the receiver, which
// fetches it whole from the sender's web server, and Stop ends it there.
TEST_F(Flow, MediaPagePlaysAClipOnTheCheckedReceiver) {
    constexpr int kStopX = 204;
    constexpr uint8_t kStopVideo = 0xa2;
    if (!Stage()) {
        return;
    }
    // MPEG-4 with AAC: the media library's checks pass it as they are. Its
    // path is typed, so it holds no capital letter.
    const std::string clip = "/tmp/pemuflowclip" + std::to_string(::getpid()) + ".mp4";
    struct Removed {
        std::string path;
        ~Removed() { std::filesystem::remove(path); }
    } removed{clip};
    ASSERT_TRUE(MakeClip(clip, 2, "-c:v mpeg4 -c:a aac"));
    const std::string bytes = testsupport::ReadFile(clip);
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    std::string played;
    const std::optional<XWindow> page = PlayedOnTheMediaPage(*main, clip, &played);
    ASSERT_TRUE(page);
    EXPECT_TRUE(played == bytes) << played.size() << " of " << bytes.size() << " bytes";
    rig->Shot("media_page_playing");
    rig->ClickIn(*page, kStopX, kMediaButtonsY);
    EXPECT_TRUE(WaitFor([&] { return rig->Requests(kStopVideo) > 0; })) << "Stop sent nothing";
}

// The first-start box shows the code it proposes as it is, so ENTER stores a
// code the user saw.
TEST_F(Flow, FirstStartShowsTheProposedCode) {
    std::optional<XWindow> box = FirstStartBox();
    if (!box) {
        return;
    }
    // The proposed code shows selected (typing replaces it): light glyphs
    // on the selection's blue. Six digits are thin strokes (about 200 light
    // pixels within the selection); six dots, the hidden form, are filled
    // discs with about 1100.
    constexpr int kX = 130, kY = 113, kW = 266, kH = 26;
    auto glyphs = [&]() -> std::optional<int> {
        const std::vector<uint32_t> area = rig->Area(box->x + kX, box->y + kY, kW, kH);
        if (area.size() != static_cast<size_t>(kW * kH)) {
            return std::nullopt;
        }
        auto blue = [](uint32_t p) { return (p & 0xFF) > 150 && (p >> 16 & 0xFF) < 80; };
        int left = kW, right = -1, top = kH, bottom = -1, selection = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (blue(area[static_cast<size_t>(y * kW + x)])) {
                    ++selection;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (right < 0) {
            return std::nullopt;  // nothing selected
        }
        return (right - left + 1) * (bottom - top + 1) - selection;
    };
    ASSERT_TRUE(WaitFor([&] { return glyphs().value_or(0) > 50; }))
        << "the box proposes no selected code";
    ASSERT_TRUE(rig->WaitForStill(*box));
    rig->Shot("first_start_proposed");
    EXPECT_LT(glyphs().value_or(0), 600) << "the proposed code is hidden behind dots";
    rig->ClickIn(*box, kEnterX, kEnterY);
    ASSERT_TRUE(WaitFor([&] { return rig->Setting("FirstTimeStartApplication") == "false"; }));
    const std::string code = rig->Setting("LoginCode").value_or("");
    EXPECT_EQ(code.size(), 6u) << code;
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
}

// A second copy started with another runtime folder but the same data
// folder leaves the first copy's open logs alone.
TEST_F(Flow, ASecondCopyKeepsTheFirstCopysLogs) {
    if (!Stage()) {
        return;
    }
    ASSERT_TRUE(LoggedIn());
    const std::string before = rig->AppLog();
    ASSERT_NE(before.find("Quorvane Sender Log"), std::string::npos);
    const std::string otherRuntime = rig->Folder().File("runtime2");
    std::filesystem::create_directories(otherRuntime);
    std::filesystem::permissions(otherRuntime, std::filesystem::perms::owner_all);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", otherRuntime.c_str(), 1);
    auto second = platform::ChildProcess::Start(PEMU_PROGRAM, {"--discovery-to", "127.0.0.9"});
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    ASSERT_TRUE(second);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(otherRuntime + "/Pemu.sock"); }))
        << "the second copy did not start";
    // Past its log set-up once its tooltip window exists (made after it).
    ASSERT_TRUE(WaitFor([&] {
        int tips = 0;
        for (const XWindow& w : rig->Windows()) {
            tips += w.className == "TipWnd";
        }
        return tips >= 2;
    })) << "the second copy did not set up its window";
    const std::string after = rig->AppLog();
    EXPECT_NE(after.find("Quorvane Sender Log"), std::string::npos)
        << "the second copy deleted or truncated the first copy's log";
    EXPECT_GE(after.size(), before.size());
    second->Terminate(3000);
}

// A receiver's name of 40 bytes with a line break stays on the title bar:
// one line, cut with an ellipsis, nothing of it above or below the line.
TEST_F(Flow, LongReceiverNameStaysOnTheTitleBar) {
    FlowOptions o;
    o.receiverName = "Conference room on the\nsecond floor east";  // 40 bytes
    ASSERT_EQ(o.receiverName.size(), 40u);
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(LoggedIn());
    // The title's light text in the dark bar (26 rows): one centred line
    // fills its middle rows and leaves its top and bottom rows dark; two
    // lines reach them. The window is read again at each look (where it
    // stands now), and judged once the title is drawn.
    std::optional<XWindow> main;
    auto bright = [&](int y) {
        int n = 0;
        for (int x = 14; x < 220; ++x) {
            const long p = rig->Pixel(main->x + x, main->y + y);
            n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
        }
        return n;
    };
    ASSERT_TRUE(WaitFor([&] {
        main = rig->MainWindow();
        return main && main->viewable && rig->InkWidth(main->x + 14, main->y + 4, 186, 18) > 40;
    })) << "the title bar shows no name";
    ASSERT_TRUE(rig->WaitForStill(*main));
    main = rig->MainWindow();
    ASSERT_TRUE(main);
    rig->Shot("long_receiver_name");
    for (int y : {0, 1, 2, 3, 22, 23}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(bright(y), 0) << "the receiver's name leaves its line on the title bar";
    }
    // Cut in its box (the bar's first 200 pixels): nothing of it reaches the
    // media button.
    EXPECT_EQ(rig->InkWidth(main->x + 200, main->y + 6, 210, 15), 0)
        << "the receiver's name runs past its place on the title bar";
}

// Settings rules as the program applies them at start. Volume is 0 while the
// PC has no audible default output (here no sound server runs): the settings
// panel opens at 0, and its CONFIRM keeps the stored volume while the user
// leaves the volume alone; a volume the user sets on the bar is written.
TEST_F(Flow, WithoutAnAudibleOutputTheVolumeIsZero) {
    FlowOptions o;
    o.settings = std::string(kQuietSettings) + "Volume=100\nTurnOffAudio=false\n";
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    ASSERT_EQ(rig->Setting("Volume"), "100");
    rig->ClickIn(*main, kSettingsX, kSettingsY);
    std::optional<XWindow> panel = rig->WaitForDialog(kPanelWidth, kPanelHeight);
    ASSERT_TRUE(panel) << "no settings panel";
    ASSERT_TRUE(rig->WaitForStill(*panel));
    rig->Shot("settings_panel_no_output");
    rig->ClickIn(*panel, kConfirmX, kConfirmY);
    ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }));
    EXPECT_EQ(rig->Setting("Volume"), "100") << "the stored volume was lost";

    // The bar's upper half at 50 (its left end, x 66, is 0).
    rig->ClickIn(*main, kSettingsX, kSettingsY);
    panel = rig->WaitForDialog(kPanelWidth, kPanelHeight);
    ASSERT_TRUE(panel) << "no settings panel the second time";
    rig->ClickIn(*panel, 116, 21);
    rig->ClickIn(*panel, kConfirmX, kConfirmY);
    ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }));
    EXPECT_EQ(rig->Setting("Volume"), "50");
}

// A settings file that cannot be read (here a folder stands in its place)
// is reported where the user sees it at start: on the program's console,
// with the file's name; the program runs on with the defaults.
TEST_F(Flow, AnUnreadableSettingsFileIsReportedOnTheConsole) {
    FlowOptions o;
    o.settings.clear();
    if (!Stage(o)) {
        return;
    }
    std::filesystem::create_directories(rig->SettingsPath());
    ASSERT_TRUE(rig->StartPemu());
    EXPECT_TRUE(WaitFor([&] {
        const std::string said = rig->PemuOutput();
        return said.find(rig->SettingsPath()) != std::string::npos &&
               said.find("the defaults are used") != std::string::npos;
    })) << "nothing said about the settings file:\n"
        << rig->PemuOutput();
    EXPECT_EQ(rig->PemuExitStatus(200), -1) << "the program ended";
}

// A hand-off the running copy refuses ends the second start with its reason
// and a non-zero status; an acceptable one is taken (status 0).
TEST_F(Flow, RefusedHandOffEndsWithItsReason) {
    if (!Stage()) {
        return;
    }
    ASSERT_TRUE(LoggedIn());
    const struct {
        std::vector<std::string> args;
        int status;
        const char* reason;  // what the second start says; empty: nothing
    } rows[] = {
        {{"-P", "999.1.1.1", "-o", "0", "-c", "6049"}, 1, "refused the action: bad address"},
        {{"-P", kReceiverAddress, "-o", "7"}, 1, "refused the action: bad position"},
        {{"-C", kReceiverAddress, "12a4"}, 1, "refused the action: bad login code"},
        {{"-C", kReceiverAddress, "6049"}, 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[1] + " " + row.args[2]);
        EXPECT_EQ(rig->RunPemu(row.args), row.status);
        const std::string said = rig->RunOutput();
        if (*row.reason) {
            EXPECT_NE(said.find(row.reason), std::string::npos) << said;
        } else {
            EXPECT_EQ(said.find("refused"), std::string::npos) << said;
        }
    }
}

// One search at a time: the receiver choice's own search finds the receiver
// on its first pass, and no second search fights it for the discovery ports.
TEST_F(Flow, FirstSearchShowsTheReceiver) {
    if (!Stage()) {
        return;
    }
    ASSERT_TRUE(LoggedIn());
    const std::string log = rig->AppLog();
    EXPECT_EQ(log.find("DeviceDiscover bind port"), std::string::npos)
        << "two searches bound the discovery ports at once";
    EXPECT_EQ(log.find("vecDevAnnounce.size() == 0"), std::string::npos)
        << "a search came back empty while the receiver answered";
}

// The code set at first start stays: the settings panel shows the code as
// it is when the panel opens, and confirmed without a change writes nothing
// over it.
TEST_F(Flow, FirstStartCodeSurvivesTheSettingsPanel) {
    std::optional<XWindow> box = FirstStartBox();
    if (!box) {
        return;
    }
    // Typed over the proposed code as soon as the box has the focus (the
    // proposed code is selected): what is typed shows as six dots.
    ASSERT_TRUE(rig->WaitForFocus(*box));
    auto ink = [&] { return rig->DarkPixels(box->x + 130, box->y + 113, 266, 26); };
    rig->Type("123456");
    ASSERT_TRUE(WaitFor([&] { return ink() > 600; })) << "the code box took no typing";
    rig->Shot("first_start_code");
    rig->ClickIn(*box, kEnterX, kEnterY);
    EXPECT_TRUE(WaitFor([&] { return rig->Setting("LoginCode") == "123456"; }))
        << rig->SettingsText();

    std::optional<XWindow> main = rig->WaitForMainWindow();
    ASSERT_TRUE(main);
    rig->ClickIn(*main, kSettingsX, kSettingsY);
    std::optional<XWindow> panel = rig->WaitForDialog(kPanelWidth, kPanelHeight);
    ASSERT_TRUE(panel) << "no settings panel";
    rig->Shot("settings_panel");
    // With a code set, the panel says nothing of one missing.
    EXPECT_LT(rig->InkWidth(panel->x + kNoteX, panel->y + kNoteY, kNoteWidth, kNoteHeight), 20);
    rig->ClickIn(*panel, kConfirmX, kConfirmY);
    ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }));
    EXPECT_EQ(rig->Setting("LoginCode"), "123456");
    EXPECT_EQ(rig->Setting("FirstTimeStartApplication"), "false");
}

// Where a compositor runs, the main window has its drop shadow: a
// click-through window 3 pixels larger on each side, 5 pixels down and to
// the right, shown with the window and hidden with it.
TEST_F(Flow, MainWindowHasItsDropShadow) {
    FlowOptions o;
    o.compositor = true;
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    std::optional<XWindow> shadow;
    EXPECT_TRUE(WaitFor([&] {
        main = rig->MainWindow();
        for (const XWindow& w : rig->Viewable("OrvikShadowWnd")) {
            if (main && w.x == main->x + 2 && w.y == main->y + 2 && w.width == main->width + 6 &&
                w.height == main->height + 6) {
                shadow = w;
            }
        }
        return shadow.has_value();
    })) << "the main window has no shadow in its place";
    rig->Shot("main_window_shadow");
    // Closed to the tray: the shadow goes with the window.
    rig->ClickIn(*main, kCloseX, kCloseY);
    EXPECT_TRUE(WaitFor([&] {
        return rig->Viewable("Pemu Quorvane Sender").empty() &&
               rig->Viewable("OrvikShadowWnd").empty();
    })) << "the shadow stayed when the window went";
}

// A minimise through the window manager (a task bar, a title-bar button)
// is the system's minimise: the window goes into the tray, out of the task
// bar, and a double click on the tray icon brings it back.
TEST_F(Flow, WindowManagerMinimiseGoesIntoTheTray) {
    if (!Stage()) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    std::optional<XWindow> panel = rig->WaitForWindow("trayer");
    ASSERT_TRUE(panel) << "the tray shows no icon";
    rig->MinimizeByWindowManager(*main);
    EXPECT_TRUE(WaitFor([&] {
        return rig->Viewable("Pemu Quorvane Sender").empty() && !rig->WmState(*main).has_value();
    })) << "the minimised window stayed in the task bar (WM_STATE "
        << rig->WmState(*main).value_or(-1) << ")";
    EXPECT_EQ(rig->PemuExitStatus(200), -1) << "the program ended";
    rig->Shot("minimised_to_tray");
    panel = rig->WaitForWindow("trayer");
    ASSERT_TRUE(panel);
    rig->DoubleClick(panel->x + panel->width / 2, panel->y + panel->height / 2);
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the tray icon did not bring the window back";
}

// Without a tray the window manager's minimise stays a minimise; the window
// knows it: its shadow goes with it, and comes back when the window manager
// restores the window.
TEST_F(Flow, WindowManagerMinimiseAndRestoreReachTheWindow) {
    FlowOptions o;
    o.tray = false;
    o.compositor = true;
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    ASSERT_TRUE(WaitFor([&] { return !rig->Viewable("OrvikShadowWnd").empty(); })) << "no shadow";
    rig->MinimizeByWindowManager(*main);
    EXPECT_TRUE(WaitFor([&] {
        return rig->WmState(*main) == 3 && rig->Viewable("Pemu Quorvane Sender").empty() &&
               rig->Viewable("OrvikShadowWnd").empty();
    })) << "the shadow stayed on the screen without its window";
    rig->Shot("minimised_without_tray");
    rig->ActivateByWindowManager(*main);
    EXPECT_TRUE(WaitFor([&] {
        return rig->WmState(*main) == 1 && !rig->Viewable("Pemu Quorvane Sender").empty() &&
               !rig->Viewable("OrvikShadowWnd").empty();
    })) << "the restored window came back without its shadow";
    EXPECT_EQ(rig->PemuExitStatus(200), -1) << "the program ended";
}

// With the X screen saver set to come on after a second without input:
// while this PC projects it stays off for three times that (the picture is
// kept as `shot`).
void ExpectScreenKeptAwake(FlowRig& rig, const std::string& shot) {
    EXPECT_FALSE(WaitFor([&] { return rig.SaverActive() != false; }, 3000))
        << "the screen blanked while projecting";
    rig.Shot(shot);
}

// With "Auto Power Management" on, a projection keeps the screen awake: the
// X screen saver, which comes on after a second without input here, stays
// off while this PC projects, and comes on again once the projection ends.
TEST_F(Flow, ProjectionWithPowerManagementKeepsTheScreenAwake) {
    FlowOptions o;
    o.settings = std::string(kQuietSettings) + "AutoPowerManager=true\n";
    std::optional<XWindow> main = InConference(1, 1, o);
    if (!main) {
        return;
    }
    if (!rig->SaverActive()) {
        CannotStage("the X server has no screen-saver extension");
        return;
    }
    rig->SetScreenSaverTimeout(1);
    ASSERT_TRUE(WaitFor([&] { return rig->SaverActive() == true; }))
        << "the screen saver never came on here";
    rig->ClickIn(*main, kTileX[1], kTileY[1]);  // this PC's tile: project
    ASSERT_TRUE(WaitFor([&] { return Starts() > 0 && rig->Image()->MessageCount() > 0; }))
        << "the own tile started no projection";
    ExpectScreenKeptAwake(*rig, "projecting_screen_awake");
    rig->ClickIn(*main, kTileX[1], kTileY[1]);  // stop
    EXPECT_TRUE(WaitFor([&] { return rig->SaverActive() == true; }))
        << "the screen saver stayed suspended after the projection ended";
    rig->SetScreenSaverTimeout(0);
}

// A projection that a second start hands over (`pemu -P`) while the search
// page looks is the session's: the window shows that receiver instead of the
// search page, and with "Auto Power Management" on the screen is kept awake
// while it projects (the X screen saver, on after a second without input
// here, stays off) until `pemu -X` stops it.
TEST_F(Flow, HandedOverProjectionKeepsTheScreenAwakeWithPowerManagement) {
    FlowOptions o;
    o.discoverable = false;  // the search page stays until the hand-off
    o.conference = ConferenceWithThisPc(1);
    o.settings = std::string(kQuietSettings) + "AutoPowerManager=true\n";
    if (!Stage(o)) {
        return;
    }
    if (!rig->SaverActive()) {
        CannotStage("the X server has no screen-saver extension");
        return;
    }
    ASSERT_TRUE(rig->StartPemu());
    ASSERT_TRUE(rig->WaitForDialog(kSearchWidth, kSearchHeight)) << "no search page";
    EXPECT_EQ(rig->RunPemu({"-P", kReceiverAddress, "-o", "0", "-c", o.loginCode}), 0);
    ASSERT_TRUE(ProjectionRuns()) << "the handed-over start projected nothing";
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the window kept the search page";
    EXPECT_NE(rig->AppLog().find("kept awake while projecting"), std::string::npos)
        << "nothing held the PC awake";
    rig->SetScreenSaverTimeout(1);
    ExpectScreenKeptAwake(*rig, "handed_over_projection_screen_awake");
    EXPECT_EQ(rig->RunPemu({"-X", kReceiverAddress}), 0);
    EXPECT_TRUE(WaitFor([&] { return rig->SaverActive() == true; }))
        << "the screen saver stayed suspended after the projection ended";
    rig->SetScreenSaverTimeout(0);
}

// A right click on the main window offers the command menu, also where no
// tray runs; a switch chosen there is stored, and the menu marks it.
TEST_F(Flow, CommandMenuSwitchesASettingAndMarksIt) {
    FlowOptions o;
    o.tray = false;
    o.settings = std::string(kQuietSettings) + "AutoPowerManager=false\n";
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main,
                                      MenuChoice{.item = kMenuAutoPower, .shot = "command_menu"}))
        << "a right click on the window offered no command menu";
    EXPECT_TRUE(WaitFor([&] { return rig->Setting("AutoPowerManager") == "true"; }))
        << "\"Auto Power Management\" was not switched on";
    // Shown again (by a right click elsewhere on the window, not a double
    // click), the switch carries its tick.
    rig->RightClickIn(*main, kBlankX - 100, kBlankY);
    ASSERT_TRUE(WaitFor([&] { return !rig->Viewable("BitmapMenu").empty(); }));
    ASSERT_TRUE(rig->WaitForStill(rig->Viewable("BitmapMenu").front()));
    rig->Shot("command_menu_checked");
    rig->Key("Escape");
    EXPECT_TRUE(WaitFor([&] { return rig->Viewable("BitmapMenu").empty(); }));
    EXPECT_EQ(rig->PemuExitStatus(200), -1) << "the program ended";
}

// "Search Remote Box" tries the current connection profile first: its
// question shows, and OK logs in to the profile's receiver again.
TEST_F(Flow, SearchCommandTriesTheQuickProfileFirst) {
    if (!Stage()) {
        return;
    }
    std::ofstream(rig->Folder().File("config") + "/Pemu Quorvane Sender/profile.ini")
        << "[1]\nProfileName=Board room\nSSID=<<Existing Network>>\nServerIP=" << kReceiverAddress
        << "\nUserName=flow\nLoginCode=6049\nWPAKey=\n";
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    const size_t logins = rig->Requests(kLoginEx) + rig->Requests(kLogin);
    ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main, kMenuSearch))
        << "a right click on the window offered no command menu";
    std::optional<XWindow> question = rig->WaitForWindow("PEMU_COMMON");
    ASSERT_TRUE(question) << "the search did not offer the connection profile";
    rig->Shot("quick_profile");
    ASSERT_TRUE(rig->WaitForFocus(*question));
    rig->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return rig->Requests(kLoginEx) + rig->Requests(kLogin) > logins; }))
        << "the profile's receiver was not logged in to";
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the window did not return to the receiver";
}

// "Virtual Extended Screen" where this PC can have none: the user is told
// why, and the projection mode stays the mirror.
TEST_F(Flow, ExtendedScreenThatCannotBeHadSaysWhy) {
    if (!Stage()) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main, kMenuExtend))
        << "a right click on the window offered no command menu";
    std::optional<XWindow> box = rig->WaitForWindow("PEMU_COMMON");
    ASSERT_TRUE(box) << "no message said why the extended screen cannot be had";
    rig->Shot("extended_screen_unsupported");
    ASSERT_TRUE(rig->WaitForFocus(*box));
    rig->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }));
    EXPECT_NE(rig->Setting("ProjectMode"), "1");
    EXPECT_EQ(rig->PemuExitStatus(200), -1) << "the program ended";
}

// The share of the receiver's picture in about the colour 0xRRGGBB.
double CanvasShare(receiver::ImageReceiver& image, uint32_t rgb) {
    const receiver::Canvas canvas = image.CanvasCopy();
    if (canvas.Width() == 0 || canvas.Height() == 0) {
        return 0;
    }
    size_t near = 0;
    for (int y = 0; y < canvas.Height(); ++y) {
        const uint8_t* p = canvas.Row(y);
        for (int x = 0; x < canvas.Width(); ++x, p += 4) {
            const int b = p[0], g = p[1], r = p[2];
            near += std::abs(r - static_cast<int>(rgb >> 16 & 0xFF)) < 40 &&
                    std::abs(g - static_cast<int>(rgb >> 8 & 0xFF)) < 40 &&
                    std::abs(b - static_cast<int>(rgb & 0xFF)) < 40;
        }
    }
    return static_cast<double>(near) / (static_cast<double>(canvas.Width()) * canvas.Height());
}

// The receiver's absolute pointer position, 0..65535 each way across the
// picture: one keyboard record of each axis (type 3, code 0 x, 1 y).
std::vector<std::vector<uint8_t>> PointerPosition(uint16_t x, uint16_t y) {
    std::vector<std::vector<uint8_t>> records;
    for (const auto& [axis, value] : {std::pair<uint8_t, uint16_t>{0, x}, {1, y}}) {
        std::vector<uint8_t> r(19, 0);
        r[8] = 3;
        r[10] = axis;
        r[12] = static_cast<uint8_t>(value & 0xFF);
        r[13] = static_cast<uint8_t>(value >> 8);
        records.push_back(r);
    }
    return records;
}

// "Virtual Extended Screen" on a PC whose X screen may grow beside its
// monitor: the screen grows by a monitor of the screen's size, the receiver
// is shown that monitor (what another program's window shows there), not
// the PC's own screen, and what the user points at and touches on the
// receiver happens on that monitor; "Main Screen" takes the monitor away and
// shows (and points on) the screen again, and when the projection ends the
// monitor goes and the screen has its size again.
TEST_F(Flow, ExtendedScreenIsAMonitorBesideTheScreenThatTheReceiverShows) {
    constexpr uint32_t kBesideColour = 0xC020C0;
    if (!Stage(ExtendableScreenOptions())) {
        return;
    }
    auto extended = [&]() -> std::optional<ScreenMonitor> {
        for (const ScreenMonitor& m : rig->Monitors()) {
            if (m.name == "PEMU-EXTENDED") {
                return m;
            }
        }
        return std::nullopt;
    };
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    ASSERT_EQ(rig->ScreenWidth(), 1024);
    ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main, kMenuExtend))
        << "a right click on the window offered no command menu";
    ASSERT_TRUE(WaitFor([&] { return extended().has_value(); })) << "no monitor beside the screen\n"
                                                                 << rig->Report();
    const ScreenMonitor monitor = *extended();
    EXPECT_EQ(monitor.x, 1024);
    EXPECT_EQ(monitor.y, 0);
    EXPECT_EQ(monitor.width, 1024);
    EXPECT_EQ(monitor.height, 720);
    EXPECT_EQ(rig->ScreenWidth(), 2048);
    EXPECT_TRUE(WaitFor([&] { return rig->Setting("ProjectMode") == "1"; }));
    EXPECT_TRUE(rig->Viewable("PEMU_COMMON").empty()) << "a box said the screen cannot be had";

    rig->ShowColourWindow(monitor.x, monitor.y, monitor.width, monitor.height, kBesideColour);
    rig->ClickIn(*main, kTileX[1], kTileY[1]);  // this PC's tile
    ASSERT_TRUE(WaitFor([&] { return Starts() > 0 && rig->Image()->MessageCount() > 0; }))
        << "the own tile started no projection";
    EXPECT_TRUE(WaitFor([&] { return CanvasShare(*rig->Image(), kBesideColour) > 0.95; }))
        << "the receiver does not show the monitor beside the screen: "
        << CanvasShare(*rig->Image(), kBesideColour) << " of it has its colour";
    rig->Shot("extended_screen_projected");

    // The picture's top-left is the monitor's; a touch at its centre clicks
    // the window at the monitor's centre.
    ASSERT_TRUE(rig->Command()->SendEvents(receiver_sim::wire::kEvKeyboard, PointerPosition(0, 0)));
    EXPECT_TRUE(WaitFor([&] {
        return rig->Pointer() == ScreenPoint{monitor.x, monitor.y};
    })) << "the receiver's top-left is at "
        << rig->Pointer().x << ", " << rig->Pointer().y;
    ASSERT_TRUE(rig->Command()->SendEvents(
        receiver_sim::wire::kEvTouch,
        {{1, 0x80, 0x00, 0x80, 0x00, 1, 0}, {1, 0x80, 0x00, 0x80, 0x00, 0, 0}}));
    std::vector<ScreenPoint> presses;
    EXPECT_TRUE(WaitFor([&] {
        for (const ScreenPoint& p : rig->PressesOnColourWindows()) {
            presses.push_back(p);
        }
        return !presses.empty();
    })) << "the touch clicked no window on the monitor; the pointer is at "
        << rig->Pointer().x << ", " << rig->Pointer().y;
    EXPECT_EQ(presses, (std::vector<ScreenPoint>{
                           {monitor.x + monitor.width / 2, monitor.y + monitor.height / 2}}));

    // The window dragged onto the monitor; back to the mirror while
    // projecting, which brings the window back before the monitor goes;
    // then to the extended screen again.
    // The touch's release may still be on its way: a drag begun while its
    // button is down goes to the window the touch pressed.
    ASSERT_TRUE(WaitFor([&] { return !rig->PointerButtonHeld(); }))
        << "the touch's press was never released";
    rig->LowerColourWindows();
    rig->Drag(main->x + kBlankX, main->y + kBlankY, monitor.x + kBlankX + 100,
              monitor.y + kBlankY + 100);
    ASSERT_TRUE(WaitFor([&] {
        main = rig->WaitForMainWindow(0);
        return main && main->x >= monitor.x;
    })) << "the drag left the window at "
        << (main ? main->x : -1);
    ASSERT_TRUE(
        ChooseFromCommandMenu(*rig, *main, MenuChoice{.item = kMenuMirror, .x = kBlankX - 100}));
    EXPECT_TRUE(WaitFor([&] { return !extended().has_value() && rig->ScreenWidth() == 1024; }))
        << "\"Main Screen\" left the monitor";
    EXPECT_TRUE(WaitFor([&] {
        main = rig->WaitForMainWindow(0);
        return main && main->x == (1024 - 320) / 2 && main->y == (720 - 86) / 3;
    })) << "the window stayed off the screen at "
        << (main ? main->x : -1) << ", " << (main ? main->y : -1);
    ASSERT_TRUE(main);
    rig->Shot("extended_screen_window_back");
    EXPECT_TRUE(WaitFor([&] { return rig->Setting("ProjectMode") == "0"; }));
    EXPECT_TRUE(WaitFor([&] { return CanvasShare(*rig->Image(), kBesideColour) < 0.05; }))
        << "the receiver still shows the monitor after \"Main Screen\"";
    ASSERT_TRUE(
        rig->Command()->SendEvents(receiver_sim::wire::kEvKeyboard, PointerPosition(32768, 32768)));
    EXPECT_TRUE(WaitFor([&] {
        return rig->Pointer() == ScreenPoint{512, 360};
    })) << "the receiver's centre is at "
        << rig->Pointer().x << ", " << rig->Pointer().y << " after \"Main Screen\"";
    // Elsewhere on the window: a second right click on the spot within the
    // double-click time would be a double click.
    ASSERT_TRUE(
        ChooseFromCommandMenu(*rig, *main, MenuChoice{.item = kMenuExtend, .x = kBlankX + 100}));
    ASSERT_TRUE(WaitFor([&] { return extended().has_value(); })) << "no monitor the second time";
    EXPECT_TRUE(WaitFor([&] { return CanvasShare(*rig->Image(), kBesideColour) > 0.95; }))
        << "the projection did not go back to the monitor";

    // The same holds for a second click on the tile: elsewhere on it.
    rig->ClickIn(*main, kTileX[1] + 40, kTileY[1] + 20);  // stop
    EXPECT_TRUE(WaitFor([&] { return !extended().has_value() && rig->ScreenWidth() == 1024; }))
        << "the monitor or the screen's growth stayed after the projection ended";
    EXPECT_EQ(rig->Setting("ProjectMode"), "1") << "the choice stays for the next projection";
    EXPECT_EQ(rig->PemuExitStatus(200), -1) << "the program ended";
}

// Without a window manager: the first right click on the main window opens
// its command menu (the window's focus, taken at the click, is no loss of
// it), and a search started there shows the login box alone, as at start;
// the main window comes back with the login, its page drawn.
TEST_F(Flow, WithoutAWindowManagerTheWindowWorksBehindTheLoginBox) {
    constexpr int kQuickWidth = 350, kQuickHeight = 199;  // the quick connect page
    constexpr int kRescanX = 225, kRescanY = 170;         // its Rescan
    FlowOptions o;
    o.windowManager = false;
    o.tray = false;
    o.asksForCode = true;
    o.conference = ConferenceWithThisPc(1);
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedInWithCode(o.loginCode);
    ASSERT_TRUE(main);
    // "Search Remote Box" from the command menu: with no connection profile
    // the quick connect page offers the search (Rescan).
    ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main, kMenuSearch))
        << "the first right click on the window opened no command menu";
    std::optional<XWindow> quick = rig->WaitForDialog(kQuickWidth, kQuickHeight);
    ASSERT_TRUE(quick) << "no quick connect page";
    ASSERT_TRUE(rig->WaitForFocus(*quick));
    rig->ClickIn(*quick, kRescanX, kRescanY);
    std::optional<XWindow> box = rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight, 40000);
    ASSERT_TRUE(box) << "the search found the receiver, asked for no code";
    rig->Shot("no_window_manager_login");
    main = rig->MainWindow();
    EXPECT_TRUE(main && !main->viewable) << "the old main window is behind the login box";
    ASSERT_TRUE(rig->WaitForFocus(*box));
    rig->Type(o.loginCode);
    rig->Key("Return");
    main = rig->WaitForMainWindow();
    ASSERT_TRUE(main) << "the login with the code failed";
    ASSERT_TRUE(rig->WaitForStill(*main));
    rig->Shot("no_window_manager_logged_in_again");
    const int black = rig->BlackPixels(main->x, main->y, main->width, main->height);
    EXPECT_LT(black, main->width * main->height / 50)
        << black << " of the main window's pixels are black after the login";
}

}  // namespace
}  // namespace flows
