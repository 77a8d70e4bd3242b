// Flows of the installed program: the build installed into a folder of the
// test's own as a user installs it (cmake --install with a prefix), and the
// pemu it put into <prefix>/bin started as a user starts it. It finds its
// skin, its modules and its catalogs in the install (lib/pemu, share/pemu,
// share/locale), so its windows look exactly as the build's own program
// draws them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"
#include "tests/support/TempDir.h"

namespace flows {
namespace {

// The settings panel in German, by the build's program and by the installed
// one: the same picture. A catalog not found leaves the installed panel
// English, a skin not found leaves it blank.
TEST_F(Flow, TheInstalledProgramDrawsItsSettingsPanelAsTheBuildsInTheChosenLanguage) {
    testsupport::TempDir prefix;
    const std::string install = std::string("'") + PEMU_CMAKE + "' --install '" + PEMU_BUILD_DIR +
                                "' --component pemu --prefix '" + prefix.Path().string() + "' >'" +
                                prefix.File("install.log") + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << testsupport::ReadFile(prefix.File("install.log"));
    const struct {
        const char* what;
        std::string program;
    } rows[] = {{"build", ""}, {"installed", prefix.File("bin/pemu")}};
    std::vector<std::vector<uint32_t>> panels;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FlowOptions o;
        o.program = row.program;
        o.settings = std::string(kQuietSettings) + "LanguageID=German\n";
        if (!Stage(o)) {
            return;
        }
        std::optional<XWindow> panel = SettingsPanelOnceLoggedIn();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(rig->WaitForStill(*panel));
        rig->Shot(std::string("settings_panel_german_") + row.what);
        panels.push_back(rig->Area(panel->x, panel->y, kPanelWidth, kPanelHeight));
        ASSERT_EQ(panels.back().size(), static_cast<size_t>(kPanelWidth * kPanelHeight));
        rig.reset();
    }
    size_t differing = 0;
    for (size_t i = 0; i < panels[0].size(); ++i) {
        differing += panels[0][i] != panels[1][i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "the installed program's panel differs from the build's";
}

}  // namespace
}  // namespace flows
