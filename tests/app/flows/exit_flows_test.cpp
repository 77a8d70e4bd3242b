// Flows of the program's end and of the windows that seem to end it: the
// search page closed where no tray runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"

namespace flows {
namespace {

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

}  // namespace
}  // namespace flows
