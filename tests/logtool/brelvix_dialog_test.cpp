// The window on the headless display with a fake clock: a click on "Start
// and Log" starts the client, disables itself, enables "Stop Logging" and
// minimises; the timer's look after the client's end restores the window
// and opens the log folder. Stop, a failed start and closing while
// watching, too.
#include "logtool/brelvix_dialog.h"

#include <gtest/gtest.h>

#include "platform/controls/control.h"
#include "platform/fake_url_opener.h"
#include "tests/logtool/logtool_test_support.h"
#include "tests/platform/window/test_artifacts.h"
#include "tests/platform/window/window_test_support.h"

namespace logtool {
namespace {

class BrelvixDialogTest : public platform::WindowTest {
protected:
    void SetUp() override {
        platform::WindowTest::SetUp();
        session = std::make_unique<LogSession>(world.Setup(), &opener);
    }
    void TearDown() override {
        // The dialog goes first, while the window manager of the base fixture still runs. The
        // session is released last, so it outlives the dialog that was built over it.
        dialog.reset();
        platform::WindowTest::TearDown();
        session.reset();
    }

    void Open(bool showMail = false) {
        // A failed Create stops the test here. The pump lets the first show settle before any
        // check reads the window's state.
        dialog = std::make_unique<CBrelvixDlg>(*wm, *session, showMail);
        ASSERT_TRUE(dialog->Create());
        Pump();
    }
    platform::Control& Get(uint32_t id) {
        // A missing id fails the test with the id in its message.
        platform::Control* c = dialog->Controls().Find(id);
        EXPECT_NE(c, nullptr) << id;
        return *c;
    }
    // A click in the middle of a control, at its point on the screen.
    void ClickOn(uint32_t id) {
        // The click goes to the centre in screen coordinates. For example, a rect with left 10,
        // top 20 and a size of 100 by 30 is clicked at (60, 35).
        const platform::Rect r = *wm->ScreenRect(Get(id).Window());
        headless->Click(platform::MouseButton::kLeft,
                        {r.left + r.Width() / 2, r.top + r.Height() / 2});
        Pump();
    }
    bool Minimised() {
        const auto* state = headless->State(dialog->Window());
        // The window manager and the headless display must both report the window as minimised. A
        // window with no recorded state counts as not minimised.
        return wm->IsMinimized(dialog->Window()) && state && state->minimized;
    }
    bool OnScreen() {
        const auto* state = headless->State(dialog->Window());
        // A window the display has no state for counts as off screen.
        return state && state->visible && !state->minimized;
    }
    // Runs the loop (the idle handler steps the clock to each deadline)
    // until the window is back on the screen.
    void RunUntilRestored() {
        ASSERT_TRUE(wm->RunUntil([&] { return OnScreen(); }));
    }
    void SaveShot(const std::string& name) {
        // The pump comes first so the presented frame shows the state the test just set up. A
        // window that never presented a frame fails the test.
        Pump();
        const auto* state = headless->State(dialog->Window());
        ASSERT_TRUE(state && state->presented);
        EXPECT_TRUE(platform::SaveArtifact(*state->presented, name));
    }

    LogToolWorld world;
    platform::FakeUrlOpener opener;
    std::unique_ptr<LogSession> session;
    std::unique_ptr<CBrelvixDlg> dialog;
};

TEST_F(BrelvixDialogTest, TheWindowShowsItsTitleTextsAndButtons) {
    // Both variants run in one fixture. The dialog is reset at the end of each pass so that the
    // next Open builds a fresh window.
    for (bool mail : {false, true}) {
        SCOPED_TRACE(mail ? "with --mail" : "without --mail");
        Open(mail);
        EXPECT_EQ(wm->Title(dialog->Window()), "pemu Auto Log Tool");
        EXPECT_EQ(Get(kIdcInstruction).Text(), InstructionText("Pemu Quorvane Sender"));
        EXPECT_EQ(Get(kIdcStartAndLog).Text(), "Start and Log");
        EXPECT_EQ(Get(kIdcStopLogging).Text(), "Stop Logging");
        EXPECT_EQ(Get(kIdcStartAndMail).Text(), "Start and Mail");
        EXPECT_TRUE(Get(kIdcStartAndLog).IsEnabled());
        EXPECT_FALSE(Get(kIdcStopLogging).IsEnabled());
        // "Stop Logging" is always shown but starts disabled. Only "Start and Mail" depends on the
        // mail flag.
        EXPECT_TRUE(Get(kIdcStopLogging).IsVisible());
        EXPECT_EQ(Get(kIdcStartAndMail).IsVisible(), mail);
        EXPECT_EQ(dialog->StatusText(), "");
        EXPECT_TRUE(OnScreen());
        if (mail) {
            SaveShot("brelvix_window_with_mail.png");
        }
        dialog.reset();
    }
    // The instruction is built from the name it is given, so a short name checks the full wording.
    EXPECT_EQ(InstructionText("Pemu"),
              "This tool will run Pemu and log debugging message for engineering analysis. "
              "Please click \"Start and Log\" button to launch the client. The log folder will "
              "be opened when test completes. If the Pemu client freezes during the test, "
              "restore the window of this tool and click \"Stop Logging\".");
}

TEST_F(BrelvixDialogTest, StartAndLogMinimisesAndTheFirstLookAfterTheEndOpensTheFolder) {
    // The fake client writes its log and ends with code 0 at once.
    world.SetFake("log,exit=0");
    Open();
    // The time is read before the click so that the wait until the window comes back can be
    // measured from the start.
    const uint64_t start = clock.NowMs();
    ClickOn(kIdcStartAndLog);
    ASSERT_TRUE(session->IsWatching()) << dialog->StatusText();
    EXPECT_FALSE(Get(kIdcStartAndLog).IsEnabled());
    EXPECT_FALSE(Get(kIdcStartAndMail).IsEnabled());
    EXPECT_TRUE(Get(kIdcStopLogging).IsEnabled());
    EXPECT_TRUE(Minimised());
    EXPECT_TRUE(dialog->StatusText().starts_with("Watching " + world.Client() + " (process "));
    EXPECT_TRUE(opener.Opened().empty());

    // The client ends at once; the window comes back at the timer's first
    // look, 3000 ms after the start.
    ASSERT_TRUE(AwaitExitWithoutReaping(session->ClientPid()));
    RunUntilRestored();
    // The fake clock jumps to each deadline, so the elapsed time is exactly one watch interval,
    // not more.
    EXPECT_EQ(clock.NowMs() - start, kWatchIntervalMs);
    EXPECT_TRUE(Get(kIdcStartAndLog).IsEnabled());
    EXPECT_FALSE(Get(kIdcStopLogging).IsEnabled());
    const std::string folder = world.Paths().logFolder;
    // The log folder is opened exactly once, and only after the client has ended.
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{folder});
    // The test world has no journalctl, so the status reports the system log as skipped.
    EXPECT_EQ(dialog->StatusText(),
              "pemu ended with code 0.\nSystem log: skipped (journalctl not found)\n"
              "The log folder was opened: " +
                  folder);
    EXPECT_FALSE(dialog->StatusIsError());
    EXPECT_EQ(wm->ActiveTopLevel(), dialog->Window());
    SaveShot("brelvix_window_finished.png");
}

TEST_F(BrelvixDialogTest, StopLoggingEndsTheClientAndTheTimerFinishes) {
    // The 60 s sleep keeps the client alive well past the first look of the timer. This fake
    // serves no command socket.
    world.SetFake("sleep=60000");
    Open();
    ClickOn(kIdcStartAndLog);
    ASSERT_TRUE(session->IsWatching()) << dialog->StatusText();
    const pid_t client = session->ClientPid();
    // The user restores the window and clicks "Stop Logging".
    wm->Show(dialog->Window(), true);
    Pump();
    ClickOn(kIdcStopLogging);
    // The client ends at once, but the session keeps watching until the timer's next look records
    // the end.
    EXPECT_FALSE(IsRunning(client));
    EXPECT_TRUE(session->IsWatching()) << "only the timer finishes";
    const uint64_t stopped = clock.NowMs();
    ASSERT_TRUE(wm->RunUntil([&] { return !session->IsWatching(); }));
    // The timer finishes at its next deadline, which is at most one interval after the stop.
    EXPECT_LE(clock.NowMs() - stopped, kWatchIntervalMs);
    EXPECT_TRUE(dialog->StatusText().starts_with("pemu was stopped.\n")) << dialog->StatusText();
    // A stopped run still opens the log folder, exactly once.
    EXPECT_EQ(opener.Opened().size(), 1u);
}

TEST_F(BrelvixDialogTest, StopLoggingAsksTheClientToEndAndASecondClickStopsIt) {
    struct Case {
        std::string steps;
        int clicks;
        std::string end;
    } cases[] = {
        {"instance,log,ready,sleep=60000", 1, "pemu ended when asked (code 0).\n"},
        {"instance=deaf,log,ready,sleep=60000", 2, "pemu was stopped.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // Ready once it serves its command socket.
        world.SetFakeReady(c.steps);
        Open();
        ClickOn(kIdcStartAndLog);
        ASSERT_TRUE(session->IsWatching()) << dialog->StatusText();
        const pid_t client = session->ClientPid();
        // Waiting for the ready file makes sure the socket is served before the click. Otherwise
        // the request to end could find no copy to ask.
        ASSERT_TRUE(world.AwaitFile(world.ReadyFile()));
        wm->Show(dialog->Window(), true);
        Pump();
        ClickOn(kIdcStopLogging);
        EXPECT_EQ(dialog->StatusText(),
                  "pemu was asked to end. Click \"Stop Logging\" again to stop it at once.");
        EXPECT_FALSE(dialog->StatusIsError());
        if (c.clicks == 2) {
            SaveShot("brelvix_window_asked_to_end.png");
            // The second click stops the client at once instead of asking again.
            ClickOn(kIdcStopLogging);
            EXPECT_FALSE(IsRunning(client));
        }
        ASSERT_TRUE(wm->RunUntil([&] { return !session->IsWatching(); }));
        EXPECT_FALSE(IsRunning(client));
        EXPECT_TRUE(dialog->StatusText().starts_with(c.end)) << dialog->StatusText();
        // The next case needs a fresh dialog over the same session.
        dialog.reset();
    }
}

TEST_F(BrelvixDialogTest, AClientThatDidNotStartIsShownAsAnErrorWithItsMessage) {
    // The client prints to its standard error and ends with code 1 before any "log" step, which is
    // the case the error text names.
    world.SetFake("say=pemu: cannot open the display (DISPLAY is not set),exit=1");
    Open();
    ClickOn(kIdcStartAndLog);
    ASSERT_TRUE(session->IsWatching()) << dialog->StatusText();
    ASSERT_TRUE(AwaitExitWithoutReaping(session->ClientPid()));
    RunUntilRestored();
    EXPECT_TRUE(dialog->StatusIsError());
    EXPECT_EQ(dialog->StatusText(),
              "pemu did not start: it ended with code 1 before writing its log. It said:\n"
              "pemu: cannot open the display (DISPLAY is not set)\n"
              "What it printed is in " +
                  world.Paths().consoleLog);
    // A client that did not start opens no folder.
    EXPECT_TRUE(opener.Opened().empty());
    EXPECT_TRUE(Get(kIdcStartAndLog).IsEnabled());
    SaveShot("brelvix_window_client_did_not_start.png");
}

TEST_F(BrelvixDialogTest, AStartThatFailsStaysOnScreenWithItsReason) {
    // Without the client program the start fails before anything runs. Open(true) shows the mail
    // button, which is then clicked.
    std::filesystem::remove(world.Client());
    Open(true);
    ClickOn(kIdcStartAndMail);
    EXPECT_FALSE(session->IsWatching());
    EXPECT_TRUE(OnScreen());
    EXPECT_TRUE(Get(kIdcStartAndLog).IsEnabled());
    EXPECT_TRUE(Get(kIdcStartAndMail).IsEnabled());
    EXPECT_FALSE(Get(kIdcStopLogging).IsEnabled());
    EXPECT_TRUE(dialog->StatusIsError());
    EXPECT_EQ(dialog->StatusText(), "Not started: cannot find the program pemu beside this tool (" +
                                        world.Bin() + ") or in the current folder (" +
                                        world.Folder("cwd") + ")");
    SaveShot("brelvix_window_start_failed.png");

    // A copy that runs already: close it first.
    std::filesystem::create_symlink(FAKE_CLIENT_PROGRAM, world.Client());
    auto other = world.StartRunningCopy();
    ASSERT_NE(other, nullptr);
    ClickOn(kIdcStartAndLog);
    EXPECT_FALSE(session->IsWatching());
    EXPECT_TRUE(dialog->StatusIsError());
    EXPECT_EQ(dialog->StatusText(),
              "Not started: pemu is already running. Close it first (\"pemu -K\" ends it), then "
              "start again: the logs are collected only from a copy that this tool starts.");
    SaveShot("brelvix_window_copy_running.png");
    // The running copy is ended so that later steps do not see it.
    other.reset();

    // A Log.ini that is wrong from the start says so at once.
    dialog.reset();
    WriteText(world.Bin() + "/Log.ini", "[LOG]\nAppName=pemu\n");
    Open();
    EXPECT_TRUE(dialog->StatusIsError());
    EXPECT_NE(dialog->StatusText().find("the key AppTempFolderName of section [LOG] is missing"),
              std::string::npos)
        << dialog->StatusText();
    // With the configuration rejected, the title carries no program name.
    EXPECT_EQ(wm->Title(dialog->Window()), "Auto Log Tool");
}

TEST_F(BrelvixDialogTest, ClosingWhileWatchingStopsTheClientFinishesAndQuits) {
    world.SetFake("sleep=60000");
    Open();
    ClickOn(kIdcStartAndLog);
    ASSERT_TRUE(session->IsWatching());
    const pid_t client = session->ClientPid();
    // Closing the window while the client sleeps stops the client and finishes the watch. The loop
    // then ends with code 0, the window is destroyed, and the folder is opened once.
    headless->RequestClose(dialog->Window());
    EXPECT_EQ(wm->Run(), 0);
    EXPECT_FALSE(IsRunning(client));
    EXPECT_FALSE(session->IsWatching());
    EXPECT_FALSE(wm->IsAlive(dialog->Window()));
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{world.Paths().logFolder});
}

}  // namespace
}  // namespace logtool
