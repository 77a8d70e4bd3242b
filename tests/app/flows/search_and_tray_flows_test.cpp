// Flows of the tray and the search page: the tray icon and its menu as the
// user sees them, the search page and the main window taking turns, the
// receivers the page offers and how soon the first one is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"

namespace flows {
namespace {

// The tray's panel once it shows the program's icon at its size.
std::optional<XWindow> TrayPanel(FlowRig& rig) {
    std::optional<XWindow> panel;
    WaitFor([&] {
        panel = rig.WaitForWindow("trayer", {}, 0);
        return panel && panel->width >= 16;
    });
    return panel && panel->width >= 16 ? panel : std::nullopt;
}

// The middle of the tray's panel: what the icon's picture shows (the
// program's pictures are 16 x 16, centred in their slot).
std::vector<uint32_t> TrayPixels(FlowRig& rig, const XWindow& panel) {
    constexpr int kSide = 12;
    return rig.Area(panel.x + (panel.width - kSide) / 2, panel.y + (panel.height - kSide) / 2,
                    kSide, kSide);
}

bool OneColour(const std::vector<uint32_t>& pixels) {
    return pixels.empty() || std::all_of(pixels.begin(), pixels.end(),
                                         [&](uint32_t p) { return p == pixels.front(); });
}

// The tray icon shows the skin's picture, not a square of one colour, and
// its picture follows the session: it changes when a receiver is logged in.
TEST_F(Flow, TrayIconShowsThePictureOfTheSessionState) {
    FlowOptions o;
    o.receiverUp = false;
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(rig->StartPemu());
    std::optional<XWindow> panel = TrayPanel(*rig);
    ASSERT_TRUE(panel) << "the tray shows no icon";
    std::vector<uint32_t> idle;
    EXPECT_TRUE(WaitFor([&] {
        idle = TrayPixels(*rig, *panel);
        return !OneColour(idle);
    })) << "the idle tray icon is a square of one colour";
    rig->Shot("tray_icon_idle");
    ASSERT_TRUE(rig->StartReceiver());
    ASSERT_TRUE(rig->WaitForMainWindow()) << "the receiver was not logged in to";
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint32_t> now = TrayPixels(*rig, *panel);
        return !OneColour(now) && now != idle;
    })) << "the tray icon did not change with the login";
    rig->Shot("tray_icon_logged_in");
}

// The tray menu (a right click on the tray icon) and the tray's part of the
// main window's command menu speak the language chosen: "Exit", their last
// item, reads "Beenden" in German, much wider in the same font.
TEST_F(Flow, TrayMenuSpeaksTheChosenLanguage) {
    constexpr int kLastItemHeight = 18;  // the bottom band of a menu: its last item
    const struct {
        const char* name;  // LanguageID
    } rows[] = {{"English"}, {"German"}};
    int trayExit[2] = {0, 0};
    int commandExit[2] = {0, 0};
    auto lastItemInk = [&](const XWindow& menu) {
        return rig->InkWidth(menu.x + 2, menu.y + menu.height - kLastItemHeight, menu.width - 4,
                             kLastItemHeight - 4);
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        FlowOptions o;
        o.settings = std::string(kQuietSettings) + "LanguageID=" + rows[i].name + "\n";
        if (!Stage(o)) {
            return;
        }
        std::optional<XWindow> main = LoggedIn();
        ASSERT_TRUE(main);
        std::optional<XWindow> panel = TrayPanel(*rig);
        ASSERT_TRUE(panel) << "the tray shows no icon";
        rig->RightClickIn(*panel, panel->width / 2, panel->height / 2);
        std::optional<XWindow> menu = rig->WaitForWindow("BitmapMenu");
        ASSERT_TRUE(menu) << "no tray menu";
        ASSERT_TRUE(rig->WaitForStill(*menu));
        rig->Shot(std::string("tray_menu_") + rows[i].name);
        trayExit[i] = lastItemInk(*menu);
        rig->Key("Escape");
        ASSERT_TRUE(WaitFor([&] { return rig->Viewable("BitmapMenu").empty(); }));

        rig->RightClickIn(*main, kBlankX, kBlankY);
        menu = rig->WaitForWindow("BitmapMenu");
        ASSERT_TRUE(menu) << "no command menu";
        ASSERT_TRUE(rig->WaitForStill(*menu));
        rig->Shot(std::string("command_menu_") + rows[i].name);
        commandExit[i] = lastItemInk(*menu);
        rig->Key("Escape");
        rig.reset();
    }
    EXPECT_GT(trayExit[0], 10) << "the tray menu shows no \"Exit\"";
    EXPECT_GT(trayExit[1], trayExit[0] + 10) << "the tray menu's \"Exit\" stayed English";
    EXPECT_GT(commandExit[0], 10) << "the command menu shows no \"Exit\"";
    EXPECT_GT(commandExit[1], commandExit[0] + 10) << "the command menu's \"Exit\" stayed English";
}

constexpr int kQuickPageWidth = 350, kQuickPageHeight = 199;  // the quick connect page
constexpr int kQuickRescanX = 225, kQuickRescanY = 170;       // its Rescan

// The search page and the main window take turns, as at start: after
// "Search Remote Box" and the quick connect page left with Escape, or with
// its Rescan, the search page and then the receiver's login box show alone,
// without the old window (its name and empty tiles) under them; the login
// brings the window back.
TEST_F(Flow, SearchPageAndMainWindowShowOneAtATime) {
    FlowOptions o;
    o.asksForCode = true;
    o.conference = ConferenceWithThisPc(1);
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedInWithCode(o.loginCode);
    ASSERT_TRUE(main);
    struct Way {
        const char* name;
        std::function<void(const XWindow& quick)> leave;  // leaves the quick connect page
    };
    const Way ways[] = {
        {"Escape", [&](const XWindow&) { rig->Key("Escape"); }},
        {"Rescan",
         [&](const XWindow& quick) { rig->ClickIn(quick, kQuickRescanX, kQuickRescanY); }},
    };
    int menuX = kBlankX;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main, MenuChoice{.item = kMenuSearch, .x = menuX}))
            << "no command menu";
        menuX += 100;  // the next right click is no double click
        std::optional<XWindow> quick = rig->WaitForDialog(kQuickPageWidth, kQuickPageHeight);
        ASSERT_TRUE(quick) << "no quick connect page";
        ASSERT_TRUE(rig->WaitForFocus(*quick));
        way.leave(*quick);
        std::optional<XWindow> page = rig->WaitForDialog(kSearchWidth, kSearchHeight);
        ASSERT_TRUE(page) << "no search page";
        main = rig->MainWindow();
        EXPECT_TRUE(main && !main->viewable) << "the old main window is under the search page";
        rig->Shot(std::string("search_page_alone_") + way.name);
        std::optional<XWindow> box = rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight);
        ASSERT_TRUE(box) << "the search found the receiver, asked for no code";
        main = rig->MainWindow();
        EXPECT_TRUE(main && !main->viewable) << "the old main window is under the login box";
        ASSERT_TRUE(rig->WaitForFocus(*box));
        rig->Shot(std::string("login_box_alone_") + way.name);
        rig->Type(o.loginCode);
        rig->Key("Return");
        main = rig->WaitForMainWindow();
        ASSERT_TRUE(main) << "the window did not come back with the login";
    }
}

// The first receiver's login box comes as soon as its first discovery
// answer is there: the search page's pass ends with that answer, before the
// pass sends its queries from the next port (a burst every half second, from
// the ports in turn), instead of collecting answers for five seconds.
TEST_F(Flow, FirstReceiverIsAskedForAsSoonAsItAnswers) {
    FlowOptions o;
    o.asksForCode = true;
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(rig->StartPemu());
    std::optional<XWindow> box = rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight);
    ASSERT_TRUE(box) << "no login box";
    const std::vector<receiver_sim::AnnounceQuery> queries = rig->DiscoveryQueries();
    ASSERT_FALSE(queries.empty()) << "the receiver was asked for without discovery";
    std::vector<uint16_t> ports;
    for (const receiver_sim::AnnounceQuery& q : queries) {
        if (std::find(ports.begin(), ports.end(), q.sourcePort) == ports.end()) {
            ports.push_back(q.sourcePort);
        }
    }
    EXPECT_EQ(ports.size(), 1u) << "the login box waited for " << ports.size()
                                << " ports' bursts of queries (" << queries.size() << " answered)";
    ASSERT_TRUE(rig->WaitForFocus(*box));
    rig->Type(o.loginCode);
    rig->Key("Return");
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the login with the code failed";
}

// A projection handed over by a second start (`pemu -P` with the code)
// while the search is logging in to the receiver it found: whether its
// login box is open already, or its connection to the receiver still waits
// for the receiver's answer, the search ends with the start's login. No
// login box stays or comes, and the window shows the receiver it projects
// to.
TEST_F(Flow, HandedOverProjectionEndsTheSearchsLogin) {
    for (const bool boxOpen : {true, false}) {
        SCOPED_TRACE(boxOpen ? "the login box is open" : "the search's connection waits");
        FlowOptions o;
        o.asksForCode = true;
        o.settings = SettingsWithoutLoginCode();
        if (!Stage(o)) {
            return;
        }
        if (!boxOpen) {
            // The receiver answers the search's connection late: the start
            // is handed over while it waits.
            rig->Command()->QueueReply(receiver_sim::wire::kConnectToDeviceThruIP,
                                       receiver_sim::Reply::Later(3000));
        }
        ASSERT_TRUE(rig->StartPemu());
        auto box = [&] { return rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight, 0); };
        if (boxOpen) {
            ASSERT_TRUE(rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight)) << "no login box";
        } else {
            ASSERT_TRUE(WaitFor([&] {
                for (const receiver_sim::ReceivedFrame& f : rig->Command()->Frames()) {
                    if (f.frame.code == receiver_sim::wire::kConnectToDeviceThruIP) {
                        return true;
                    }
                }
                return false;
            })) << "the search never connected to the receiver";
        }
        EXPECT_EQ(rig->RunPemu({"-P", kReceiverAddress, "-o", "0", "-c", o.loginCode}), 0);
        ASSERT_TRUE(ProjectionRuns()) << "the handed-over start projected nothing";
        EXPECT_TRUE(rig->WaitForMainWindow()) << "the window did not show the receiver";
        ASSERT_TRUE(WaitFor([&] {
            return rig->AppLog().find("Connecting():__END") != std::string::npos;
        })) << "the search never ended";
        rig->Shot(std::string("handed_over_") + (boxOpen ? "login_box" : "slow_connect"));
        EXPECT_FALSE(box()) << "a login box stayed or came over the projection";
        rig.reset();
    }
}

// CANCEL at the first login box does not lose the receiver: the search page
// that follows offers it, named in its caption, and a click there asks for
// the code again.
TEST_F(Flow, DeclinedReceiverIsOfferedAgainByTheSearchPage) {
    constexpr int kCancelBoxX = 215, kCancelBoxY = 101;  // the login box's CANCEL
    // The search page's caption, where it offers what it found.
    constexpr int kCaptionX = 304, kCaptionY = 51, kCaptionWidth = 222, kCaptionHeight = 40;
    FlowOptions o;
    o.asksForCode = true;
    o.conference = ConferenceWithThisPc(1);
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(rig->StartPemu());
    std::optional<XWindow> box = rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight);
    ASSERT_TRUE(box) << "no login box";
    ASSERT_TRUE(rig->WaitForFocus(*box));
    rig->ClickIn(*box, kCancelBoxX, kCancelBoxY);
    std::optional<XWindow> page = rig->WaitForDialog(kSearchWidth, kSearchHeight);
    ASSERT_TRUE(page) << "no search page after CANCEL";
    auto caption = [&] {
        return rig->Area(page->x + kCaptionX, page->y + kCaptionY, kCaptionWidth, kCaptionHeight);
    };
    ASSERT_TRUE(WaitFor([&] {
        return rig->InkWidth(page->x + kCaptionX, page->y + kCaptionY, kCaptionWidth,
                             kCaptionHeight) > 0;
    })) << "the page shows no caption";
    const std::vector<uint32_t> searching = caption();
    ASSERT_TRUE(WaitFor([&] { return caption() != searching; }))
        << "the search page never offered the receiver it finds";
    rig->Shot("search_page_offers_receiver");
    rig->ClickIn(*page, kCaptionX + 100, kCaptionY + 8);
    box = rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight);
    ASSERT_TRUE(box) << "a click on the offer asked for no code";
    ASSERT_TRUE(rig->WaitForFocus(*box));
    rig->Type(o.loginCode);
    rig->Key("Return");
    EXPECT_TRUE(rig->WaitForMainWindow()) << "the login with the code failed";
}

// The tray's "Change password" while the settings panel is open brings the
// panel forward, with no second password box over it; the panel's own
// password button sets the code, and its note that receivers need one goes.
TEST_F(Flow, TrayChangePasswordBringsTheOpenSettingsPanelForward) {
    FlowOptions o;
    o.settings = SettingsWithoutLoginCode();
    if (!Stage(o)) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    std::optional<XWindow> panel = OpenSettingsPanel(*main);
    ASSERT_TRUE(panel) << "no settings panel";
    ASSERT_TRUE(rig->WaitForFocus(*panel));
    auto note = [&] { return NoteInk(*panel); };
    ASSERT_TRUE(WaitFor([&] { return note() > 150; })) << "the panel says nothing of the code";

    std::optional<XWindow> tray = TrayPanel(*rig);
    ASSERT_TRUE(tray) << "the tray shows no icon";
    rig->RightClickIn(*tray, tray->width / 2, tray->height / 2);
    ASSERT_TRUE(rig->WaitForWindow("BitmapMenu")) << "no tray menu";
    rig->Key("Down");  // "Change password"
    rig->Key("Return");
    auto secondBox = [&] { return rig->WaitForDialog(kLoginBoxWidth, kLoginBoxHeight, 0); };
    ASSERT_TRUE(WaitFor([&] {
        return secondBox() ||
               rig->AppLog().find("the settings panel comes forward") != std::string::npos;
    })) << "the tray's item did nothing";
    rig->Shot("tray_change_password_over_panel");
    EXPECT_FALSE(secondBox()) << "a second password box opened over the settings panel";
    ASSERT_TRUE(rig->WaitForFocus(*panel)) << "the panel did not come forward";

    ASSERT_TRUE(OpenChangePassword(*panel)) << "the panel's password button asked for nothing";
    rig->Type("135790");
    rig->Key("Return");
    ASSERT_TRUE(WaitFor([&] { return !secondBox(); })) << "Return left the prompt";
    EXPECT_TRUE(WaitFor([&] { return note() < 10; }))
        << "the panel still says that receivers need a code";
    ASSERT_TRUE(rig->WaitForFocus(*panel));
    rig->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return rig->Setting("LoginCode") == "135790"; }))
        << rig->SettingsText();
}

}  // namespace
}  // namespace flows
