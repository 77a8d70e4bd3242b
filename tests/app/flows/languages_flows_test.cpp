// Flows of the interface languages: the settings panel's language box names
// the language in use as the language list does, the login-code overlay
// shows the whole code in a longer label, and the main windows are kept as
// pictures in German, Japanese and Chinese (their texts whole, CJK glyphs
// drawn).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/flows/flow_fixture.h"
#include "tests/app/flows/flow_rig.h"

namespace flows {
namespace {

// The settings panel's language box and the language list it opens
// (client coordinates). The box's text lies left of its arrow.
constexpr int kLanguageBoxX = 12, kLanguageBoxY = 81;
constexpr int kLanguageBoxWidth = 141, kLanguageBoxHeight = 22;
constexpr int kLanguageBoxTextWidth = 116;
constexpr int kLanguageListWidth = 141, kLanguageListHeight = 222;
constexpr int kLanguageRowTop = 1, kLanguageRowHeight = 22;
// The list's rows from the top: "Español" sixth, "Deutsch" seventh,
// "Français" eighth.
constexpr int kSpanishRow = 5, kGermanRow = 6, kFrenchRow = 7;
// The login-code overlay's window class and the code it shows.
constexpr const char* kOverlayClass = "k7rmosdcls";
constexpr const char* kSixDigitCode = "224719";

// The text of a box as a mask: which pixels differ clearly from the box's
// ground (its left end on each row), cut to the rows and columns that hold
// ink, so that the same caption on two grounds gives the same mask.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<bool> ink;

    bool operator==(const InkMask&) const = default;
};

InkMask MaskOf(FlowRig& rig, int x, int y, int width, int height) {
    const std::vector<uint32_t> area = rig.Area(x, y, width, height);
    InkMask out;
    if (area.size() != static_cast<size_t>(width * height)) {
        return out;
    }
    auto differs = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
        }
        return d > 96;
    };
    int left = width, right = -1, top = height, bottom = -1;
    std::vector<bool> all(area.size());
    for (int j = 0; j < height; ++j) {
        // Past the box's frame: the ground a little in from its left edge.
        const uint32_t ground = area[j * width + 3];
        for (int i = 0; i < width; ++i) {
            if (differs(area[j * width + i], ground)) {
                all[j * width + i] = true;
                left = std::min(left, i);
                right = std::max(right, i);
                top = std::min(top, j);
                bottom = std::max(bottom, j);
            }
        }
    }
    if (right < 0) {
        return out;
    }
    out.width = right - left + 1;
    out.height = bottom - top + 1;
    for (int j = top; j <= bottom; ++j) {
        for (int i = left; i <= right; ++i) {
            out.ink.push_back(all[j * width + i]);
        }
    }
    return out;
}

// How many pixels two masks disagree on (all of the larger one when their
// sizes differ).
size_t Mismatches(const InkMask& a, const InkMask& b) {
    if (a.width != b.width || a.height != b.height) {
        return std::max(a.ink.size(), b.ink.size()) + 1;
    }
    size_t n = 0;
    for (size_t i = 0; i < a.ink.size(); ++i) {
        n += a.ink[i] != b.ink[i] ? 1 : 0;
    }
    return n;
}

// The language box names the language the program speaks, by the name its
// list gives it: German chosen by the settings file or by the user's locale
// shows "Deutsch" as the list's German row does, and a pick from the list
// ("Français") shows as the list wrote it.
TEST_F(Flow, TheLanguageBoxNamesTheLanguageInUseAsItsListDoes) {
    const struct {
        const char* what;
        const char* languageId;  // empty: none in the settings file
        const char* locale;
    } rows[] = {
        {"chosen in the settings", "German", "en_US.UTF-8"},
        {"by the locale", "", "de_DE.UTF-8"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FlowOptions o;
        if (*row.languageId) {
            o.settings = std::string(kQuietSettings) + "LanguageID=" + row.languageId + "\n";
        }
        if (!Stage(o)) {
            return;
        }
        ASSERT_TRUE(StartPemuInLocale(*rig, row.locale));
        std::optional<XWindow> main = rig->WaitForMainWindow();
        ASSERT_TRUE(main) << "the main window never showed the receiver";
        rig->ClickIn(*main, kSettingsX, kSettingsY);
        std::optional<XWindow> panel = rig->WaitForDialog(kPanelWidth, kPanelHeight);
        ASSERT_TRUE(panel) << "no settings panel";
        ASSERT_TRUE(rig->WaitForStill(*panel));
        rig->Shot(std::string("language_box_") + (*row.languageId ? "setting" : "locale"));
        auto box = [&] {
            return MaskOf(*rig, panel->x + kLanguageBoxX, panel->y + kLanguageBoxY + 2,
                          kLanguageBoxTextWidth, kLanguageBoxHeight - 4);
        };
        const InkMask shown = box();

        // The list, opened from the box: its German row, and another.
        rig->ClickIn(*panel, kLanguageBoxX + kLanguageBoxWidth / 2,
                     kLanguageBoxY + kLanguageBoxHeight / 2);
        std::optional<XWindow> list = rig->WaitForDialog(kLanguageListWidth, kLanguageListHeight);
        ASSERT_TRUE(list) << "the box opened no language list";
        ASSERT_TRUE(rig->WaitForStill(*list));
        auto listRow = [&](int index) {
            return MaskOf(*rig, list->x + 1,
                          list->y + kLanguageRowTop + index * kLanguageRowHeight + 2,
                          kLanguageBoxTextWidth, kLanguageRowHeight - 4);
        };
        const InkMask german = listRow(kGermanRow);
        const InkMask spanish = listRow(kSpanishRow);
        ASSERT_FALSE(german.ink.empty());
        EXPECT_LE(Mismatches(shown, german), german.ink.size() / 20)
            << "the box does not show the list's \"Deutsch\"";
        EXPECT_GT(Mismatches(shown, spanish), spanish.ink.size() / 5)
            << "the box's text is unlike the list's rows";

        // A pick from the list shows in the box as the list showed it.
        const InkMask french = listRow(kFrenchRow);
        rig->ClickIn(*list, kLanguageListWidth / 2,
                     kLanguageRowTop + kFrenchRow * kLanguageRowHeight + kLanguageRowHeight / 2);
        ASSERT_TRUE(WaitFor([&] {
            return rig->Viewable("PEMU_COMMON").size() == 1 && Mismatches(box(), shown) != 0;
        })) << "the pick left the box as it was";
        ASSERT_TRUE(rig->WaitForStill(*panel));
        rig->Shot(std::string("language_box_picked_") + (*row.languageId ? "setting" : "locale"));
        EXPECT_LE(Mismatches(box(), french), french.ink.size() / 20)
            << "the box does not show the list's \"Français\"";
        rig.reset();
    }
}

// The windows a user meets first, in German, Japanese and Chinese, kept as
// pictures (flow_language_<code>_<window>.png): the search page while no
// receiver answers, the main window once one does, the settings panel, and
// the login-code overlay of "Show Login Code" (the command menu's first
// row), and the reconnect notice once the receiver is lost. The overlay
// shows the whole six-digit code after the longer label, and the notice its
// whole title: their ink ends clear of their right edges.
TEST_F(Flow, TheFirstWindowsInGermanJapaneseAndChineseShowTheirTextsWhole) {
    const struct {
        const char* code;
        const char* languageId;
    } rows[] = {{"de", "German"}, {"ja", "Japanese"}, {"zh", "Chinese, Simplified"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.languageId);
        FlowOptions o;
        o.receiverUp = false;  // the search page stays until the receiver comes
        o.conference = ConferenceWithThisPc(1);
        o.settings = std::string(kQuietSettings) + "LanguageID=" + row.languageId + "\n";
        o.settings.replace(o.settings.find("LoginCode=6049"), 14,
                           std::string("LoginCode=") + kSixDigitCode);
        if (!Stage(o)) {
            return;
        }
        const std::string prefix = std::string("language_") + row.code + "_";
        ASSERT_TRUE(rig->StartPemu());
        std::optional<XWindow> page = rig->WaitForDialog(kSearchWidth, kSearchHeight);
        ASSERT_TRUE(page) << "no search page";
        ASSERT_TRUE(rig->WaitForFocus(*page));
        rig->Shot(prefix + "search_page");

        ASSERT_TRUE(rig->StartReceiver());
        std::optional<XWindow> main = rig->WaitForMainWindow(3 * kWaitMs);
        ASSERT_TRUE(main) << "the main window never showed the receiver";
        ASSERT_TRUE(rig->WaitForStill(*main));
        rig->Shot(prefix + "main_window");

        rig->ClickIn(*main, kSettingsX, kSettingsY);
        std::optional<XWindow> panel = rig->WaitForDialog(kPanelWidth, kPanelHeight);
        ASSERT_TRUE(panel) << "no settings panel";
        ASSERT_TRUE(rig->WaitForStill(*panel));
        rig->Shot(prefix + "settings_panel");
        rig->Key("Escape");
        ASSERT_TRUE(WaitFor([&] { return rig->Viewable("PEMU_COMMON").empty(); }))
            << "Escape left the settings panel open";

        rig->RightClickIn(*main, kBlankX, kBlankY);
        ASSERT_TRUE(WaitFor([&] { return !rig->Viewable("BitmapMenu").empty(); }))
            << "no command menu";
        rig->Key("Down");
        rig->Key("Return");
        std::optional<XWindow> overlay = rig->WaitForWindow(kOverlayClass);
        ASSERT_TRUE(overlay) << "no login-code overlay";
        ASSERT_TRUE(rig->WaitForStill(*overlay));
        rig->Shot(prefix + "login_code");
        // White on black: the last column with ink ends clear of the right
        // edge, and the label and code together fill most of the window.
        const std::vector<uint32_t> shown =
            rig->Area(overlay->x, overlay->y, overlay->width, overlay->height);
        ASSERT_EQ(shown.size(), static_cast<size_t>(overlay->width * overlay->height));
        int first = overlay->width, last = -1;
        for (int j = 0; j < overlay->height; ++j) {
            for (int i = 0; i < overlay->width; ++i) {
                if ((shown[j * overlay->width + i] & 0xFFFFFFu) > 0x404040u) {
                    first = std::min(first, i);
                    last = std::max(last, i);
                }
            }
        }
        EXPECT_LT(last, overlay->width - 6) << "the code runs into the overlay's right edge";
        EXPECT_GT(last - first, overlay->width / 2) << "the overlay shows little of its texts";

        // The receiver lost while this PC projects: the reconnect notice's
        // heavy title ends clear of the notice's right edge.
        rig->ClickIn(*main, kTileX[1], kTileY[1]);  // this PC's tile
        ASSERT_TRUE(ProjectionRuns()) << "the own tile started no projection";
        rig->StopReceiver();
        std::optional<XWindow> notice = rig->WaitForDialog(kNoticeWidth, kNoticeHeight);
        ASSERT_TRUE(notice) << "no reconnect notice";
        ASSERT_TRUE(rig->WaitForStill(*notice));
        rig->Shot(prefix + "reconnect_notice");
        // The title's rows, from its left end to the notice's edge.
        constexpr int kTitleX = 95, kTitleY = 8, kTitleHeight = 26;
        const std::vector<uint32_t> title = rig->Area(notice->x + kTitleX, notice->y + kTitleY,
                                                      kNoticeWidth - kTitleX, kTitleHeight);
        ASSERT_EQ(title.size(), static_cast<size_t>((kNoticeWidth - kTitleX) * kTitleHeight));
        int titleEnd = -1;
        for (int j = 0; j < kTitleHeight; ++j) {
            for (int i = 0; i < kNoticeWidth - kTitleX; ++i) {
                if ((title[j * (kNoticeWidth - kTitleX) + i] & 0xFFu) < 0x60u) {
                    titleEnd = std::max(titleEnd, kTitleX + i);
                }
            }
        }
        EXPECT_GT(titleEnd, kTitleX + 40) << "no title on the notice";
        EXPECT_LT(titleEnd, kNoticeWidth - 6) << "the title runs into the notice's right edge";
        rig.reset();
    }
}

}  // namespace
}  // namespace flows
