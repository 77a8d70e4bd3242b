// The common dialog through its modal loop, the access-point scan on its
// worker, and the screen-offset dialog.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/controls/edit.h"
#include "platform/controls/list_control.h"
#include "platform/controls/trackbar.h"
#include "platform/window/window_limits.h"
#include "tests/platform/window/test_artifacts.h"
#include "tests/support/SkinFolders.h"
#include "tests/ui/dialogs/common_dialog_test_support.h"
#include "ui/dialogs/access_point_scan.h"
#include "ui/dialogs/ctv_expand_dlg.h"
#include "ui/dialogs/tv_expand_window.h"
#include "ui/widgets/widget_events.h"

namespace dialogtest {
namespace {

using ui::CommonDialogWindow;
using ui::CQKCommonDlg;

TEST_F(CommonDialogTest, DoModalRunsTheBoxUntilOkAndACloseRequestCancels) {
    ui::WindowDialogRunner real;
    CQKCommonDlg box(env);
    box.SetType(10);
    box.SetTitleText("Info");
    OnFirstIdle(headless, clock, [&] {
        ui::CommonDialogWindow* w = box.RunningWindow();
        ASSERT_NE(w, nullptr);
        const platform::Rect r = w->FindWidget(10218)->GetRect();
        const platform::Point p =
            *wm->ClientToScreen(w->Window(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        headless->Click(platform::MouseButton::kLeft, p);
    });
    EXPECT_EQ(real.DoModal(box), ui::kIdOk);
    EXPECT_EQ(box.RunningWindow(), nullptr);

    CQKCommonDlg closed(env);
    closed.SetType(9);
    OnFirstIdle(headless, clock, [&] { headless->RequestClose(closed.Window()); });
    EXPECT_EQ(real.DoModal(closed), ui::kIdCancel);
    EXPECT_EQ(closed.CloseCode(), 2);
}

std::vector<platform::WifiAccessPoint> Points(std::initializer_list<const char*> ssids) {
    std::vector<platform::WifiAccessPoint> out;
    for (const char* s : ssids) {
        out.push_back({s, "00:11:22:33:44:55", 70, 6});
    }
    return out;
}

std::vector<std::string> Rows(CommonDialogWindow& w) {
    auto* list = dynamic_cast<platform::ListControl*>(w.FindControl(1009));
    std::vector<std::string> rows;
    for (int i = 0; list && i < list->RowCount(); ++i) {
        rows.push_back(list->Cell(i, 0));
    }
    return rows;
}

TEST_F(CommonDialogTest, RefillSkipsEmptySsidsTheHiddenNameAndFiltersByPrefix) {
    CQKCommonDlg& d = Dialog(1);
    for (const char* s : {"", "office", "abc-1", "home", "ab"}) {
        d.AllAccessPoints().push_back({s, "", 50, 3});
    }
    d.SetNeverListedName("home");
    EXPECT_EQ(ui::RefillAccessPointList(d, nullptr, false), 3);  // office, abc-1, ab
    // Empty prefixes in the filter text let nothing through on their own.
    d.SetApFilter(";ab;;");
    EXPECT_EQ(ui::RefillAccessPointList(d, nullptr, d.ApFilterOn()), 2);
    EXPECT_EQ(d.ShownAccessPoints()[0].ssid, "abc-1");
    EXPECT_EQ(d.ShownAccessPoints()[1].ssid, "ab");
}

TEST_F(CommonDialogTest, RefreshScansOnAWorkerAndRefillsFiltered) {
    wifi.SetPoints(Points({"lab-a", "", "guest", "lab-b"}));
    CQKCommonDlg& d = Dialog(1);
    d.SetApFilter("lab");
    CommonDialogWindow& w = Open(d);
    OnFirstIdle(headless, clock, [] {});
    ClickWidget(w, 10258);
    EXPECT_EQ(Rows(w), (std::vector<std::string>{"lab-a", "lab-b"}));
    EXPECT_EQ(d.AllAccessPoints().size(), 4u);
}

TEST_F(CommonDialogTest, ASecondScanDuringTheFirstReturnsAtOnce) {
    wifi.SetPoints(Points({"one"}));
    wifi.Block();
    CommonDialogWindow& w = Open(19);
    bool second = true;
    OnFirstIdle(headless, clock, [&] {
        wifi.WaitForCalls(1);
        second = w.ScanAccessPoints();  // pumped while the first waits
        wifi.Release();
    });
    EXPECT_TRUE(w.ScanAccessPoints());
    EXPECT_FALSE(second);
    EXPECT_EQ(wifi.Calls(), 1);
    EXPECT_EQ(Rows(w), (std::vector<std::string>{"one"}));
}

TEST_F(CommonDialogTest, AQuitDuringAScanEndsTheWaitAndTheWorkerIsJoined) {
    wifi.SetPoints(Points({"late"}));
    wifi.Block();
    CommonDialogWindow& w = Open(1);
    OnFirstIdle(headless, clock, [&] {
        wifi.WaitForCalls(1);
        wm->PostQuit(0);
    });
    EXPECT_FALSE(w.ScanAccessPoints());
    EXPECT_TRUE(Rows(w).empty());
    EXPECT_TRUE(w.Scan().Busy());
    // The blocked listing ends later; the window's end joins the worker.
    wifi.Release();
    windows.clear();
}

// The access-point list page's end during a refresh (here a close request
// while the listing waits) ends the wait at once without a refill; the
// listing, still blocked, is stopped, and the window's end joins its worker.
TEST_F(CommonDialogTest, ThePagesEndDuringAScanEndsTheWaitAndStopsTheListing) {
    wifi.SetPoints(Points({"late"}));
    wifi.Block();
    CQKCommonDlg& d = Dialog(1);
    bool scanned = true;
    OnIdleSteps(headless, clock,
                {[&] {
                     scanned = d.RunningWindow()->ScanAccessPoints();
                     EXPECT_TRUE(Rows(*d.RunningWindow()).empty());
                 },
                 [&] {
                     wifi.WaitForCalls(1);
                     headless->RequestClose(d.Window());
                 }});
    ui::WindowDialogRunner real;
    EXPECT_EQ(real.DoModal(d), ui::kIdCancel);
    EXPECT_FALSE(scanned);
    EXPECT_EQ(d.RunningWindow(), nullptr);
    EXPECT_EQ(wifi.Stops(), 1);
    headless->SetIdleHandler(nullptr);
}

// Runs the dialogs it is given for real and knows which are open, the
// innermost last.
class OpenDialogs final : public ui::DialogRunner {
public:
    int DoModal(ui::ModalDialog& dialog) override {
        open.push_back(dynamic_cast<CQKCommonDlg*>(&dialog));
        const int result = dialog.RunModal();
        open.pop_back();
        return result;
    }
    std::vector<CQKCommonDlg*> open;
};

// Each time the loops would wait, runs the current step; a step that
// returns true passes the turn to the next. A step not done within the
// bound fails the test and quits every loop.
void RunStepsWhenIdle(platform::HeadlessBackend* headless, platform::FakeClock& clock,
                      platform::WindowManager* wm, std::vector<std::function<bool()>> steps) {
    struct State {
        std::vector<std::function<bool()>> steps;
        size_t next = 0;
        std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    };
    auto state = std::make_shared<State>();
    state->steps = std::move(steps);
    headless->SetIdleHandler([state, &clock, wm](int timeoutMs) {
        if (state->next < state->steps.size()) {
            if (state->steps[state->next]()) {
                ++state->next;
                state->since = std::chrono::steady_clock::now();
                return;
            }
            if (std::chrono::steady_clock::now() - state->since > std::chrono::seconds(20)) {
                ADD_FAILURE() << "step " << state->next << " never came to pass";
                state->next = state->steps.size();
                wm->PostQuit(0);
                return;
            }
        }
        if (timeoutMs > 0) {
            clock.Advance(static_cast<uint64_t>(timeoutMs));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

size_t CountOf(const std::vector<std::string>& calls, const std::string& line) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), line));
}

// The search page and its "checking" box share a title: the check's result
// closes the box it opened (never the page), and the next TROUBLESHOOT
// checks again.
TEST_F(CommonDialogTest, TroubleshootResultClosesItsOwnBoxAndTheNextOneChecksAgain) {
    OpenDialogs runner;
    env.runner = &runner;
    CQKCommonDlg page(env);
    page.SetType(28);
    auto clickTroubleshoot = [&] {
        // A user's pause: two clicks would make a double click.
        clock.Advance(2000);
        const Point p = WidgetPoint(*page.RunningWindow(), 30127);
        headless->MoveMouse(p);
        headless->Click(platform::MouseButton::kLeft, p);
    };
    auto checkedAndBoxGone = [&](size_t n) {
        return CountOf(pages.Calls(), "ShowCheckResult 0") == n && runner.open.size() == 1 &&
               runner.open[0] == &page;
    };
    RunStepsWhenIdle(headless, clock, wm.get(),
                     {[&] {
                          clickTroubleshoot();
                          return true;
                      },
                      [&] {
                          if (!checkedAndBoxGone(1)) {
                              return false;
                          }
                          clickTroubleshoot();
                          return true;
                      },
                      [&] {
                          if (!checkedAndBoxGone(2)) {
                              return false;
                          }
                          page.RunningWindow()->EndDialog(ui::kIdOk);
                          return true;
                      }});
    EXPECT_EQ(runner.DoModal(page), ui::kIdOk);
    EXPECT_NE(page.CloseCode(), 2);
    EXPECT_EQ(CountOf(pages.Calls(), "CheckNetwork"), 2u);
    pages.JoinChecks();
}

// The "checking" box closed with Escape before the result came: the
// result shows no box, and the next TROUBLESHOOT checks again and shows its
// own.
TEST_F(CommonDialogTest, ACheckingBoxClosedBeforeItsResultShowsNoResult) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    pages.checkGate = [gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        // The bound only keeps a faulty page from hanging the test.
        gate->cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
    };
    OpenDialogs runner;
    env.runner = &runner;
    CQKCommonDlg page(env);
    page.SetType(28);
    auto clickTroubleshoot = [&] {
        clock.Advance(2000);  // a user's pause: no double click
        const Point p = WidgetPoint(*page.RunningWindow(), 30127);
        headless->MoveMouse(p);
        headless->Click(platform::MouseButton::kLeft, p);
    };
    RunStepsWhenIdle(
        headless, clock, wm.get(),
        {[&] {
             clickTroubleshoot();
             return true;
         },
         [&] {
             if (runner.open.size() != 2) {
                 return false;  // the checking box is not up yet
             }
             headless->PressKey(platform::Key::kEscape);
             headless->ReleaseKey(platform::Key::kEscape);
             return true;
         },
         [&] {
             if (runner.open.size() != 1) {
                 return false;
             }
             {
                 std::lock_guard<std::mutex> lock(gate->mutex);
                 gate->open = true;
             }
             gate->cv.notify_all();
             // The check ends and posts its result, which the
             // page takes before the next step.
             pages.JoinChecks();
             return true;
         },
         [&] {
             EXPECT_EQ(CountOf(pages.Calls(), "ShowCheckResult 0"), 0u)
                 << "the result of a check whose box was closed showed";
             clickTroubleshoot();
             return true;
         },
         [&] {
             if (CountOf(pages.Calls(), "ShowCheckResult 0") != 1 || runner.open.size() != 1) {
                 return false;
             }
             page.RunningWindow()->EndDialog(ui::kIdOk);
             return true;
         }});
    EXPECT_EQ(runner.DoModal(page), ui::kIdOk);
    EXPECT_EQ(CountOf(pages.Calls(), "CheckNetwork"), 2u);
    pages.JoinChecks();
}

// A page that ends while its check still runs does not wait for it.
TEST_F(CommonDialogTest, APageEndingDuringItsCheckDoesNotWaitForIt) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        bool passed = false;
    };
    auto gate = std::make_shared<Gate>();
    pages.checkGate = [gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        // The bound only keeps a faulty page from hanging the test.
        gate->cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
        gate->passed = true;
    };
    OpenDialogs runner;
    env.runner = &runner;
    CQKCommonDlg page(env);
    page.SetType(28);
    RunStepsWhenIdle(headless, clock, wm.get(),
                     {[&] {
                          const Point p = WidgetPoint(*page.RunningWindow(), 30127);
                          headless->MoveMouse(p);
                          headless->Click(platform::MouseButton::kLeft, p);
                          return true;
                      },
                      [&] {
                          // The user closes the "checking" box...
                          if (runner.open.size() != 2 || !runner.open[1]->RunningWindow()) {
                              return false;
                          }
                          headless->RequestClose(runner.open[1]->Window());
                          return true;
                      },
                      [&] {
                          // ... and leaves the page.
                          if (runner.open.size() != 1) {
                              return false;
                          }
                          page.RunningWindow()->EndDialog(ui::kIdOk);
                          return true;
                      }});
    EXPECT_EQ(runner.DoModal(page), ui::kIdOk);
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        EXPECT_FALSE(gate->passed) << "the page's end waited for its check";
        gate->open = true;
    }
    gate->cv.notify_all();
    pages.JoinChecks();
    EXPECT_EQ(CountOf(pages.Calls(), "CheckNetwork"), 1u);
}

// "Manually add device" of the menu while the search page is open reaches
// the page as command 10383: it runs the page's own MANUAL ADD, once at a
// time; other pages take no such command.
TEST_F(CommonDialogTest, TheMenusManualAddRunsTheSearchPagesOwnManualAdd) {
    CommonDialogWindow& w = Open(28);
    int nested = 0;
    pages.onCall = [&](CQKCommonDlg&, const std::string& line) {
        if (line == "ManualConnectByIp" && nested++ == 0) {
            // The menu again while the address page runs.
            wm->PostCommand(w.Window(), ui::kCommandConnectByAddress);
            Pump();
        }
    };
    wm->PostCommand(w.Window(), ui::kCommandConnectByAddress);
    Pump();
    EXPECT_EQ(CountOf(pages.Calls(), "ManualConnectByIp"), 1u);
    wm->PostCommand(w.Window(), ui::kCommandConnectByAddress);
    Pump();
    EXPECT_EQ(CountOf(pages.Calls(), "ManualConnectByIp"), 2u);
    EXPECT_FALSE(w.Ended());  // nothing logged in to: the page stays

    CommonDialogWindow& other = Open(10);
    wm->PostCommand(other.Window(), ui::kCommandConnectByAddress);
    Pump();
    EXPECT_EQ(CountOf(pages.Calls(), "ManualConnectByIp"), 2u);
}

// The window a dialog serves, with what it receives.
struct ServedWindow {
    platform::WindowId id;
    platform::RecordingHandler& handler;
};

// Runs `dialog` modally: while it runs, its window (`running`) must be
// owned by `main`, and a press on `main` must reach nothing there and bring
// the dialog up; then `end` cancels it.
void ExpectOwnedByAWindowThatAPressBringsItUpFrom(
    platform::HeadlessBackend* headless, platform::FakeClock& clock, platform::WindowManager* wm,
    const ServedWindow& main, ui::ModalDialog& dialog,
    const std::function<platform::WindowId()>& running, const std::function<void()>& end) {
    ui::WindowDialogRunner real;
    RunStepsWhenIdle(headless, clock, wm,
                     {[&] {
                          EXPECT_EQ(wm->Owner(running()), main.id);
                          // The window manager brings the main window up; the
                          // user presses on it, outside the dialog.
                          wm->Raise(main.id);
                          main.handler.log.clear();
                          headless->MoveMouse({5, 5});
                          headless->Click(platform::MouseButton::kLeft, {5, 5});
                          return true;
                      },
                      [&] {
                          if (wm->ActiveTopLevel() != running()) {
                              return false;
                          }
                          EXPECT_TRUE(main.handler.Of(platform::MessageKind::kButtonDown).empty());
                          EXPECT_TRUE(main.handler.Of(platform::MessageKind::kButtonUp).empty());
                          end();
                          return true;
                      }});
    EXPECT_EQ(real.DoModal(dialog), ui::kIdCancel);
    EXPECT_TRUE(wm->IsEnabled(main.id));
}

// Every dialog is owned by the window it serves; while it runs modally, a
// press on that window reaches nothing there and brings the dialog up.
TEST_F(CommonDialogTest, ADialogIsOwnedByItsWindowAndAPressThereBringsItUp) {
    platform::RecordingHandler& handler = NewHandler();
    const ServedWindow main{TopLevel(Rect::FromXywh(0, 0, 600, 400), &handler), handler};
    ui::WindowDialogRunner nested;
    env.runner = &nested;
    CQKCommonDlg page(env);
    page.SetType(32);
    page.SetReference(main.id);
    ExpectOwnedByAWindowThatAPressBringsItUpFrom(
        headless, clock, wm.get(), main, page, [&] { return page.Window(); },
        [&] { page.RunningWindow()->EndDialog(ui::kIdCancel); });
}

class TvExpandTest : public CommonDialogTest {
protected:
    ui::TvExpandWindow& Open(ui::CTVExpandDlg& d) {
        window = std::make_unique<ui::TvExpandWindow>(d);
        EXPECT_TRUE(window->Create());
        wm->Show(window->Window(), true);
        Pump();
        return *window;
    }
    void TearDown() override {
        window.reset();
        CommonDialogTest::TearDown();
    }
    std::unique_ptr<ui::TvExpandWindow> window;
};

// The TV offset dialog too is owned by the window it serves.
TEST_F(TvExpandTest, TheDialogIsOwnedByItsWindowAndAPressThereBringsItUp) {
    platform::RecordingHandler& handler = NewHandler();
    const ServedWindow main{TopLevel(Rect::FromXywh(0, 0, 600, 400), &handler), handler};
    ui::CTVExpandDlg d;
    d.SetOwnerWindow(main.id);
    ExpectOwnedByAWindowThatAPressBringsItUpFrom(
        headless, clock, wm.get(), main, d,
        [&] { return d.RunningWindow() ? d.RunningWindow()->Window() : platform::WindowId(); },
        [&] { wm->PostCommand(d.RunningWindow()->Window(), platform::kCommandCancel); });
}

TEST_F(TvExpandTest, EditsClampToTheMaximumAndMoveTheirSliders) {
    ui::CTVExpandDlg d;
    d.SetHorizontalOffset(10);
    d.SetVerticalOffset(40);
    ui::TvExpandWindow& w = Open(d);
    EXPECT_EQ(wm->Title(w.Window()), "TV Offset Compensation");
    EXPECT_EQ(w.HorizontalSlider()->Pos(), 10);
    EXPECT_EQ(w.VerticalSlider()->Pos(), 250 - 40);  // the top is the largest offset
    EXPECT_EQ(w.VerticalEdit()->Text(), "40");

    w.HorizontalEdit()->SetText("999");
    EXPECT_EQ(w.HorizontalEdit()->Text(), "250");
    EXPECT_EQ(w.HorizontalSlider()->Pos(), 250);
    w.VerticalEdit()->SetText("999");
    EXPECT_EQ(w.VerticalEdit()->Text(), "250");
    EXPECT_EQ(w.VerticalSlider()->Pos(), 0);
    w.HorizontalEdit()->SetText("x7");
    EXPECT_EQ(w.HorizontalSlider()->Pos(), 0);  // not a number: 0
}

TEST_F(TvExpandTest, ANewLanguageRetitlesTheOpenDialogAndItsTexts) {
    using appres::Translator;
    ASSERT_TRUE(Translator::BindCatalogs(testsupport::CatalogFolder()));
    ui::CTVExpandDlg d;
    ui::TvExpandWindow& w = Open(d);
    Translator::SelectLanguage("qps_PLOC");
    EXPECT_EQ(wm->Title(w.Window()), Translator::LoadString(65343));
    EXPECT_NE(Translator::LoadString(65343), "TV Offset Compensation");
    // string id of each control's text
    for (auto [id, text] : {std::pair{1u, 65365u}, {2u, 65206u}, {179u, 65367u}, {183u, 65364u}}) {
        EXPECT_EQ(w.Controls()->Find(id)->Text(), Translator::LoadString(text)) << id;
    }
    Translator::SelectLanguage("");
    EXPECT_EQ(wm->Title(w.Window()), "TV Offset Compensation");
    EXPECT_EQ(w.Controls()->Find(1)->Text(), "Apply");
}

TEST_F(TvExpandTest, ApplyReturnsTheSliderPositionsAndCloseReturnsNothing) {
    ui::WindowDialogRunner real;
    ui::CTVExpandDlg apply;
    apply.SetHorizontalOffset(5);
    apply.SetVerticalOffset(6);
    OnFirstIdle(headless, clock, [&] {
        ui::TvExpandWindow* w = apply.RunningWindow();
        w->HorizontalSlider()->SetPos(120);
        w->VerticalSlider()->SetPos(200);
        wm->PostCommand(w->Window(), platform::kCommandOk);
    });
    EXPECT_EQ(real.DoModal(apply), ui::kIdOk);
    EXPECT_EQ(apply.HorizontalOffset(), 120);
    EXPECT_EQ(apply.VerticalOffset(), 50);

    ui::CTVExpandDlg escape;
    OnFirstIdle(headless, clock, [&] {
        headless->PressKey(platform::Key::kEscape);
        headless->ReleaseKey(platform::Key::kEscape);
    });
    EXPECT_EQ(real.DoModal(escape), ui::kIdCancel);
    ui::CTVExpandDlg closeButton;
    OnFirstIdle(headless, clock, [&] {
        wm->PostCommand(closeButton.RunningWindow()->Window(), platform::kCommandCancel);
    });
    EXPECT_EQ(real.DoModal(closeButton), ui::kIdCancel);
}

}  // namespace
}  // namespace dialogtest

namespace dialogtest {
namespace {

// A few pages as the screen would show them, kept as artefacts to look at.
TEST_F(CommonDialogTest, PagesPresentedAsScreenshots) {
    for (int type : {1, 6, 33, 29, 28, 35, 27}) {
        CQKCommonDlg& d = Dialog(type);
        d.SetReceiverName("Meeting room");
        d.SetVolume(80);
        if (type == 1) {
            d.AllAccessPoints() = {{"Office", "", 90, 6}, {"Guest", "", 45, 1}, {"Lab", "", 10, 3}};
        }
        if (type == 27) {
            d.Receivers() = {{"Room A", "10.0.0.5"}, {"Room B", "10.0.0.6"}};
        }
        CommonDialogWindow& w = Open(d);
        if (type == 27) {
            w.OnItemClicked(*w.FindWidget(30177), ui::kEventHover);  // the pointer on Room B
        }
        wm->Invalidate(w.Window());
        Pump();
        const platform::HeadlessBackend::TopLevelState* state = headless->State(w.Window());
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->presented, nullptr) << type;
        EXPECT_TRUE(platform::SaveArtifact(*state->presented,
                                           "common_dialog_type" + std::to_string(type) + ".png"));
        wm->Destroy(w.Window());
        Pump();
    }
    ui::CTVExpandDlg offsets;
    offsets.SetHorizontalOffset(30);
    offsets.SetVerticalOffset(60);
    ui::TvExpandWindow tv(offsets);
    ASSERT_TRUE(tv.Create());
    wm->Show(tv.Window(), true);
    Pump();
    const platform::HeadlessBackend::TopLevelState* state = headless->State(tv.Window());
    ASSERT_NE(state->presented, nullptr);
    EXPECT_TRUE(platform::SaveArtifact(*state->presented, "tv_offset_dialog.png"));
}

}  // namespace
}  // namespace dialogtest
