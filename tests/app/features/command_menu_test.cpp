// The command menu: built from its table with the marks of the settings as
// they are, one radio mark per group and ticks for the switches.
#include "app/features/command_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/features/menu_commands.h"
#include "tests/app/features/fake_feature_host.h"

namespace {

using featuretest::FakeFeatureHost;

// The checked commands of `items`, depth first.
void CheckedOf(const std::vector<ui::MenuItem>& items, std::vector<uint32_t>* out) {
    // Recurses into each item's submenu right after the item itself, so checked items at any depth
    // are collected, parents before children; unchecked items and separators add nothing.
    for (const ui::MenuItem& item : items) {
        if (item.checked) {
            out->push_back(item.id);
        }
        CheckedOf(item.submenu, out);
    }
}

// Builds a new MenuCommands and a fresh menu from whatever the host holds now, then returns every
// checked id. The first lambda gives each text id the text "#<id>", and the second passes English
// text through unchanged, so no translation table is needed.
std::vector<uint32_t> Checked(FakeFeatureHost& host, bool usb) {
    pemuapp::MenuCommands commands(host, host);
    std::vector<uint32_t> checked;
    CheckedOf(pemuapp::CommandMenuItems(
                  commands, usb, [](uint32_t id) { return "#" + std::to_string(id); },
                  [](std::string_view english) { return std::string(english); }),
              &checked);
    return checked;
}

// Each case sets the host's stored settings and the values already written under "ProjectMode",
// "SpeedyMode" and "UIVisible". It then compares the full set of ticks and radio marks the menu
// shows.
TEST(CommandMenu, MarksFollowTheSettings) {
    struct Case {
        const char* what;
        int resolution, jpeg, codec, cursor;
        bool autoWifi, power, asc;
        const char* projectMode;
        const char* speedy;
        const char* uiVisible;
        bool usb;
        std::vector<uint32_t> checked;
    };
    // clang-format off
    const Case cases[] = {
        {"defaults of a first run", 2, 65, 0, 1, true, true, false, "0", "false", "false", true,
         {2020, 20229, 2029, 2018, 2047, 2035, 2025, 2008, 2054}},
        {"every other choice", 1, 85, 7, 4, false, false, true, "1", "true", "true", false,
         {2021, 20228, 2031, 2019, 2049, 2038, 2043, 2009, 2010}},
        {"small, JPEG, 3x", 3, 65, 4, 3, false, false, false, "0", "false", "false", false,
         {2020, 20229, 2030, 2018, 2048, 2037}},
        {"an unknown resolution reads as middle", 9, 65, 0, 2, false, false, false, "0", "false",
         "false", false, {2020, 20229, 2029, 2018, 2047, 2036}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The fourth case gives resolution 9 and expects mark 2029, the same mark resolution 2
        // gives in the first case, so a value outside the known modes reads as that choice.
        SCOPED_TRACE(c.what);
        FakeFeatureHost host;
        host.settings.resolutionMode = c.resolution;
        host.settings.jpegQuality = c.jpeg;
        host.settings.codecType = c.codec;
        host.settings.cursorSize = c.cursor;
        host.settings.autoWifi = c.autoWifi;
        host.settings.autoPowerManager = c.power;
        host.settings.enableAsc = c.asc;
        host.written["ProjectMode"] = c.projectMode;
        host.written["SpeedyMode"] = c.speedy;
        host.written["UIVisible"] = c.uiVisible;
        // A new host for each case means no mark or written value carries over from an earlier
        // case.
        std::vector<uint32_t> checked = Checked(host, c.usb);
        // Both lists are sorted before comparing, so the order of a case's expected ids is free;
        // only which ids appear, and how often, counts.
        std::sort(checked.begin(), checked.end());
        std::vector<uint32_t> expected = c.checked;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(checked, expected);
    }
}

// Every command of the menu has a text, and a switch chosen through the
// command table shows its new mark the next time.
TEST(CommandMenu, EveryItemHasItsTextAndAChoiceMovesTheMark) {
    FakeFeatureHost host;
    // Starting with the switch off means the 2025 command below must turn its tick on, not leave
    // it as it was.
    host.settings.autoWifi = false;
    pemuapp::MenuCommands commands(host, host);
    auto items = pemuapp::CommandMenuItems(
        commands, true, [](uint32_t id) { return "#" + std::to_string(id); },
        [](std::string_view english) { return std::string(english); });
    // Only two levels are gathered, the top items and their direct submenu items.
    std::vector<const ui::MenuItem*> all;
    for (const ui::MenuItem& item : items) {
        all.push_back(&item);
        for (const ui::MenuItem& sub : item.submenu) {
            all.push_back(&sub);
        }
    }
    for (const ui::MenuItem* item : all) {
        // Separators are skipped because they carry no text.
        if (!item->separator) {
            EXPECT_FALSE(item->text.empty()) << item->id;
        }
    }
    ASSERT_TRUE(commands.OnCommand(2025));  // "Auto WiFi Connect"
    ASSERT_TRUE(commands.OnCommand(2037));  // cursor 3x
    // The menu is rebuilt after the two commands, so its marks are read from the settings they
    // changed. The text is a constant "x" because only the marks are checked here.
    ui::MenuModel menu(pemuapp::CommandMenuItems(
        commands, true, [](uint32_t) { return std::string("x"); },
        [](std::string_view english) { return std::string(english); }));
    EXPECT_TRUE(menu.FindCommand(2025)->checked);
    EXPECT_TRUE(menu.FindCommand(2037)->checked);
    // The defaults case shows 2035 for cursor 1 and the small case shows 2037 for cursor 3.
    // Choosing 2037 must therefore take the mark from 2035, since the cursor sizes share one radio
    // group.
    EXPECT_FALSE(menu.FindCommand(2035)->checked);
    // The choice is written through the host as well as shown, stored as the text "true".
    EXPECT_EQ(host.written["AutoWifi"], "true");
}

// The resolution modes show the display size each chooses, from the
// display's modes; a display that lists none leaves the names alone.
TEST(CommandMenu, ResolutionModesShowTheirDisplaySizes) {
    // Each row gives the modes the display lists and the exact text expected for each resolution
    // command: "#<id>" from the text lambda, then two spaces and the size. In the first row the
    // repeated 1920 x 1080 counts once, leaving large, middle and small as the three distinct
    // sizes.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> modes;
        const char* large;
        const char* middle;
        const char* small;
    } rows[] = {
        {"three sizes, one at two rates",
         {{1920, 1080}, {1920, 1080}, {1024, 768}, {1280, 720}},
         "#65406  (1920 x 1080)",
         "#65407  (1280 x 720)",
         "#65408  (1024 x 768)"},
        {"one mode",
         {{1152, 864}},
         "#65406  (1152 x 864)",
         "#65407  (1152 x 864)",
         "#65408  (1152 x 864)"},
        {"no modes", {}, "#65406", "#65407", "#65408"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeFeatureHost host;
        host.displayModes = row.modes;
        pemuapp::MenuCommands commands(host, host);
        ui::MenuModel menu(pemuapp::CommandMenuItems(
            commands, false, [](uint32_t id) { return "#" + std::to_string(id); },
            [](std::string_view english) { return std::string(english); }));
        // The commands 2031, 2029 and 2030 carry the texts 65406, 65407 and 65408, that is the
        // large, middle and small modes.
        EXPECT_EQ(menu.FindCommand(2031)->text, row.large);
        EXPECT_EQ(menu.FindCommand(2029)->text, row.middle);
        EXPECT_EQ(menu.FindCommand(2030)->text, row.small);
    }
}

}  // namespace
