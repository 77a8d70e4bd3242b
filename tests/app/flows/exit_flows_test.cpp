// Flows of the program's end and of the windows that seem to end it: the
// search page closed where no tray runs, and the signals with which a
// terminal (Ctrl+C), a session or `kill` ends the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"
#include "tests/receiver/command/CommandWire.h"

namespace flows {
namespace {

constexpr uint8_t kStopPlayImage = receiver_sim::wire::kStopPlayImage;
// What pemu says on standard error when its exit outlived the bound.
constexpr const char* kBoundNote = "ending now";
// ... and at a second signal.
constexpr const char* kSecondNote = "a second signal while the exit runs";

// The monitor that the extended screen adds; nullopt when there is none.
std::optional<ScreenMonitor> ExtendedMonitor(FlowRig& rig) {
    for (const ScreenMonitor& m : rig.Monitors()) {
        if (m.name == "PEMU-EXTENDED") {
            return m;
        }
    }
    return std::nullopt;
}

// The user ends the program with `signo`, as Ctrl+C in its terminal
// (SIGINT), the session's end (SIGHUP, SIGTERM) or `kill` does.
void SendSignal(FlowRig& rig, int signo) {
    ASSERT_EQ(::kill(rig.Pemu()->Pid(), signo), 0) << sigabbrev_np(signo);
}

// Without a tray, closing the search page (its close button, or Escape,
// which presses it) minimises the page: the program runs on, and the page
// comes back as it was, by the window manager (a task list) or by a second
// start. It still searches: the receiver that comes up meanwhile is found
// and logged in to.
TEST_F(Flow, WithoutATrayTheClosedSearchPageIsMinimisedAndComesBack) {
    const struct {
        const char* name;
        bool escape;       // else its close button
        bool secondStart;  // else the window manager brings it back
    } rows[] = {
        {"Escape, back by a second start", true, true},
        {"the close button, back by the window manager", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FlowOptions o;
        o.tray = false;
        o.receiverUp = false;  // nothing to find yet: the page stays
        if (!Stage(o)) {
            return;
        }
        ASSERT_TRUE(rig->StartPemu());
        std::optional<XWindow> page = rig->WaitForDialog(kSearchWidth, kSearchHeight);
        ASSERT_TRUE(page) << "no search page";
        if (row.escape) {
            ASSERT_TRUE(rig->WaitForFocus(*page));
            rig->Key("Escape");
        } else {
            rig->ClickIn(*page, kCloseX, kCloseY);
        }
        EXPECT_TRUE(WaitFor([&] { return rig->WmState(*page) == 3; }))
            << "the closed page is not minimised (WM_STATE " << rig->WmState(*page).value_or(-1)
            << ")";
        EXPECT_TRUE(rig->Viewable("PEMU_COMMON").empty()) << "the page stayed on the screen";
        EXPECT_FALSE(rig->MainWindow() && rig->MainWindow()->viewable)
            << "the main window came instead";
        ASSERT_EQ(rig->PemuExitStatus(200), -1) << "the program ended";
        rig->Shot(std::string("search_page_minimised_") + (row.escape ? "escape" : "close"));
        if (row.secondStart) {
            EXPECT_EQ(rig->RunPemu({}), 0);
        } else {
            rig->ActivateByWindowManager(*page);
        }
        std::optional<XWindow> back = rig->WaitForDialog(kSearchWidth, kSearchHeight);
        ASSERT_TRUE(back) << "the search page did not come back";
        EXPECT_EQ(back->id, page->id) << "another page came instead of the minimised one";
        EXPECT_EQ(rig->WmState(*back), 1);
        ASSERT_TRUE(rig->WaitForStill(*back));
        rig->Shot(std::string("search_page_back_") + (row.secondStart ? "start" : "wm"));
        ASSERT_TRUE(rig->StartReceiver());
        EXPECT_TRUE(rig->WaitForMainWindow()) << "the page found no receiver";
        rig.reset();
    }
}

// SIGTERM while the extended screen is projected: the program ends as
// "pemu -K" ends it, without asking (no one may be there to answer): the
// receiver is told to stop and is left, the monitor beside the screen goes
// and the screen has its size again, and the status is 0.
TEST_F(Flow, SigtermEndsAnExtendedProjectionAsMinusKDoes) {
    if (!Stage(ExtendableScreenOptions())) {
        return;
    }
    std::optional<XWindow> main = LoggedIn();
    ASSERT_TRUE(main);
    ASSERT_TRUE(ChooseFromCommandMenu(*rig, *main, kMenuExtend))
        << "a right click on the window offered no command menu";
    ASSERT_TRUE(WaitFor([&] { return ExtendedMonitor(*rig).has_value(); }))
        << "no monitor beside the screen";
    rig->ClickIn(*main, kTileX[1], kTileY[1]);  // this PC's tile
    ASSERT_TRUE(ProjectionRuns()) << "the own tile started no projection";
    ASSERT_EQ(rig->ScreenWidth(), 2048);
    SendSignal(*rig, SIGTERM);
    EXPECT_EQ(rig->PemuExitStatus(), 0) << rig->PemuOutput();
    EXPECT_FALSE(rig->Command()->FramesWithCode(kStopPlayImage).empty())
        << "the receiver was not told to stop";
    EXPECT_TRUE(rig->Command()->WaitForNoOpenConnection()) << "the receiver was not left";
    EXPECT_FALSE(ExtendedMonitor(*rig)) << "the monitor beside the screen stayed";
    EXPECT_EQ(rig->ScreenWidth(), 1024) << "the screen stayed wide";
    rig->Shot("sigterm_extended_screen_gone");
}

// Ctrl+C (SIGINT) while the search page looks for receivers: the program
// ends in order, status 0, and leaves no window behind.
TEST_F(Flow, SigintOnTheSearchPageEndsTheProgram) {
    FlowOptions o;
    o.receiverUp = false;
    if (!Stage(o)) {
        return;
    }
    ASSERT_TRUE(rig->StartPemu());
    ASSERT_TRUE(rig->WaitForDialog(kSearchWidth, kSearchHeight)) << "no search page";
    SendSignal(*rig, SIGINT);
    EXPECT_EQ(rig->PemuExitStatus(), 0) << rig->PemuOutput();
    EXPECT_NE(rig->AppLog().find("App exit"), std::string::npos) << "the exit did not run";
    EXPECT_TRUE(rig->Viewable("PEMU_COMMON").empty());
    EXPECT_FALSE(rig->MainWindow());
}

// A receiver that never answers the stop holds the exit up: a second
// SIGTERM ends the program at once, and without one the program ends once
// the bound on its exit has passed. Either way it says so and its status
// is the signal's.
TEST_F(Flow, AHeldUpExitEndsAtASecondSignalOrAtItsBound) {
    for (const bool second : {true, false}) {
        SCOPED_TRACE(second ? "a second SIGTERM" : "the bound");
        std::optional<XWindow> main = InConference(1, 1);
        if (!main) {
            return;
        }
        rig->Command()->SetReply(kStopPlayImage, receiver_sim::Reply::None());
        rig->ClickIn(*main, kTileX[1], kTileY[1]);  // this PC's tile
        ASSERT_TRUE(ProjectionRuns()) << "the own tile started no projection";
        SendSignal(*rig, SIGTERM);
        ASSERT_TRUE(WaitFor([&] {
            return !rig->Command()->FramesWithCode(kStopPlayImage).empty();
        })) << "the exit never asked the receiver to stop";
        if (second) {
            SendSignal(*rig, SIGTERM);
        }
        EXPECT_EQ(rig->PemuExitStatus(), 128 + SIGTERM) << rig->PemuOutput();
        const std::string said = rig->PemuOutput();
        EXPECT_EQ(said.find(kSecondNote) != std::string::npos, second) << said;
        EXPECT_EQ(said.find(kBoundNote) != std::string::npos, !second) << said;
        rig.reset();
    }
}

}  // namespace
}  // namespace flows
