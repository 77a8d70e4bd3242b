// Flows of the desktop session: on a Wayland session (as the session manager
// says in the environment) the program tells the user once, in their
// language, that the receivers show the windows of X11 programs alone and
// how to log in to an X11 session; every start logs the session.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"

namespace flows {
namespace {

// The message box the notice comes in.
constexpr int kNoticeBoxWidth = kBoxWidth, kNoticeBoxHeight = kBoxHeight;
// Its text, between the title bar and OK.
constexpr int kTextTop = 26, kTextHeight = 68;

// Starts pemu as the session manager of a Wayland session starts its
// programs (XDG_SESSION_TYPE=wayland); false when it cannot start.
bool StartPemuInWaylandSession(FlowRig& rig) {
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    const bool started = rig.StartPemu();
    unsetenv("XDG_SESSION_TYPE");  // the rig's stage is an X11 session
    return started;
}

// The notice in English and in German: the same box with other texts (the
// German run draws other pixels than the English one where the texts are),
// OK closes it and the program goes on to its search page; the next start
// comes to the search page without it.
TEST_F(Flow, AWaylandSessionIsToldOnceInTheUsersLanguage) {
    const char* languages[] = {"English", "German"};
    std::vector<uint32_t> texts[std::size(languages)];
    for (size_t i = 0; i < std::size(languages); ++i) {
        SCOPED_TRACE(languages[i]);
        FlowOptions o;
        o.settings = std::string(kQuietSettings) + "LanguageID=" + languages[i] + "\n";
        o.receiverUp = false;  // the search page stays while the flow looks at it
        if (!Stage(o)) {
            return;
        }
        ASSERT_TRUE(StartPemuInWaylandSession(*rig));
        std::optional<XWindow> notice = rig->WaitForDialog(kNoticeBoxWidth, kNoticeBoxHeight);
        ASSERT_TRUE(notice) << "no notice of the Wayland session\n" << rig->Report();
        ASSERT_TRUE(rig->WaitForFocus(*notice));
        ASSERT_TRUE(rig->WaitForStill(*notice));
        rig->Shot(std::string("wayland_notice_") + languages[i]);
        // Below the box's title bar, above its OK: the text.
        texts[i] = rig->Area(notice->x, notice->y + kTextTop, kNoticeBoxWidth, kTextHeight);
        const int ink =
            rig->DarkPixels(notice->x, notice->y + kTextTop, kNoticeBoxWidth, kTextHeight);
        EXPECT_GT(ink, 1000) << "the notice's text is not drawn";
        rig->Key("Return");  // OK
        ASSERT_TRUE(rig->WaitForDialog(kSearchWidth, kSearchHeight))
            << "the program did not go on to its search page\n"
            << rig->Report();
        EXPECT_FALSE(rig->WaitForDialog(kNoticeBoxWidth, kNoticeBoxHeight, 0));
        EXPECT_EQ(rig->Setting("WaylandNoticeShown"), "true");
        EXPECT_NE(rig->AppLog().find("desktop session: Wayland (XDG_SESSION_TYPE=wayland)"),
                  std::string::npos)
            << rig->AppLog();
        if (i + 1 < std::size(languages)) {
            rig.reset();
        }
    }
    EXPECT_NE(texts[0], texts[1]) << "the German notice shows the English text";

    // The next start: the search page comes without a word; the log still
    // names the session.
    ASSERT_EQ(rig->RunPemu({"-K"}), 0) << rig->RunOutput();
    ASSERT_EQ(rig->PemuExitStatus(), 0);
    ASSERT_TRUE(StartPemuInWaylandSession(*rig));
    ASSERT_TRUE(rig->WaitForDialog(kSearchWidth, kSearchHeight)) << rig->Report();
    EXPECT_FALSE(rig->WaitForDialog(kNoticeBoxWidth, kNoticeBoxHeight, 0))
        << "the notice came again";
    EXPECT_NE(rig->AppLog().find("desktop session: Wayland"), std::string::npos) << rig->AppLog();
}

}  // namespace
}  // namespace flows
