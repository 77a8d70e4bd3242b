// The judge of the real program's pictures on screens drawn here: the
// two-tile main window as its skin draws it passes, anywhere on the screen
// and with the noise of a decoded picture; each way a window falls short of
// it (nothing shown, no skin, another size, no buttons, no tiles) fails with
// its own fault; the four-tile window and the search page are told apart
// from it and from each other; files that cannot be read fail as such, and
// the README's pictures pass as what they show.
#include "tests/app/pemu/main_window_judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/painter.h"
#include "platform/draw/png_codec.h"
#include "tests/support/TempDir.h"

namespace {

using platform::Argb;
using platform::Rect;
using runjudge::ScreenFault;

constexpr Argb kBlack = Argb::FromArgb(0xFF, 0, 0, 0);
constexpr Argb kWhite = Argb::FromArgb(0xFF, 255, 255, 255);
constexpr Argb kBarTop = Argb::FromArgb(0xFF, 58, 67, 78);
constexpr Argb kBarBottom = Argb::FromArgb(0xFF, 40, 48, 58);
constexpr Argb kBarLine = Argb::FromArgb(0xFF, 26, 107, 188);
constexpr Argb kBody = Argb::FromArgb(0xFF, 240, 242, 246);
constexpr Argb kTile = Argb::FromArgb(0xFF, 235, 238, 242);
constexpr Argb kFrame = Argb::FromArgb(0xFF, 194, 201, 210);
constexpr Argb kButtonFrame = Argb::FromArgb(0xFF, 26, 107, 188);

enum class Buttons { kAll, kSearchPage, kNone };

// A screen with (or without) the main window, as the user would see it.
struct ScreenSpec {
    int width = 1280, height = 720;
    bool shown = true;             // the window is on the screen at all
    platform::Point at{377, 245};  // where it stands
    int windowHeight = 230;
    bool skin = true;  // false: black but for its title text
    bool lightTitleBar = false;
    Buttons buttons = Buttons::kAll;  // the search page shows minimise and close only
    int tiles = 2;                    // 1 to 4, from the top left, row by row
    int searchButtons = 0;            // the search page's buttons at the bottom, 0 to 2
    int noise = 0;                    // each channel strays by up to this, as in a decoded picture
};

// The title text: strokes in the left part of the bar, drawn in every case.
void DrawTitleText(platform::Painter& p) {
    for (int x = 14; x < 134; x += 5) {
        p.FillRect(Rect::FromXywh(x, 7, 2, 11), kWhite);
    }
}

void DrawTitleButtons(platform::Painter& p, Buttons buttons) {
    if (buttons == Buttons::kAll) {
        const platform::Point media[] = {{420, 9}, {420, 18}, {428, 13}};
        p.FillPolygon(media, kWhite);
        p.FillRect(Rect::FromXywh(446, 8, 10, 10), kWhite);  // settings
    }
    if (buttons != Buttons::kNone) {
        p.FillRect(Rect::FromXywh(475, 12, 9, 2), kWhite);  // minimise
        for (int i = 0; i < 9; ++i) {                       // close
            p.FillRect(Rect::FromXywh(501 + i, 9 + i, 2, 1), kWhite);
            p.FillRect(Rect::FromXywh(508 - i, 9 + i, 2, 1), kWhite);
        }
    }
}

void DrawWindow(platform::Painter& p, const ScreenSpec& spec) {
    const int width = 526;
    if (spec.skin) {
        if (spec.lightTitleBar) {
            p.FillRect({0, 0, width, 26}, kBody);
        } else {
            p.FillVerticalGradient({0, 0, width, 26}, kBarBottom, kBarTop);
        }
        p.FillRect({0, 26, width, 28}, kBarLine);
        p.FillRect({0, 28, width, spec.windowHeight}, kBody);
        const Rect frames[] = {
            {35, 56, 249, 178}, {276, 56, 490, 178}, {35, 229, 249, 351}, {276, 229, 490, 351}};
        for (int i = 0; i < spec.tiles; ++i) {
            p.FillRect(frames[i], kTile);
            p.FrameRect(frames[i], kFrame);
        }
        const Rect buttons[] = {{334, 198, 419, 226}, {429, 198, 514, 226}};
        for (int i = 0; i < spec.searchButtons; ++i) {
            p.FillRect(buttons[i], kWhite);
            p.FrameRect(buttons[i], kButtonFrame);
        }
        DrawTitleButtons(p, spec.buttons);
    }
    DrawTitleText(p);
}

// Moves each channel of each pixel by a fixed pseudo-random amount.
void AddNoise(platform::Surface& screen, int amplitude) {
    uint32_t state = 12345;
    uint32_t* pixels = screen.MutablePixels();
    const int wordsPerRow = screen.Stride() / 4;
    auto stray = [&](int channel) {
        state = state * 1103515245u + 12345u;
        const int moved =
            channel + static_cast<int>((state >> 16) % (2 * amplitude + 1)) - amplitude;
        return static_cast<uint32_t>(std::clamp(moved, 0, 255));
    };
    for (int y = 0; y < screen.Height(); ++y) {
        for (int x = 0; x < screen.Width(); ++x) {
            const uint32_t w = pixels[y * wordsPerRow + x];
            pixels[y * wordsPerRow + x] = 0xFF000000u | stray((w >> 16) & 0xFF) << 16 |
                                          stray((w >> 8) & 0xFF) << 8 | stray(w & 0xFF);
        }
    }
    screen.MarkDirty();
}

std::unique_ptr<platform::Surface> DrawScreen(const ScreenSpec& spec) {
    auto screen = platform::Surface::Create(spec.width, spec.height);
    screen->Clear(kBlack);
    if (spec.shown) {
        auto window = platform::Surface::Create(526, spec.windowHeight);
        window->Clear(kBlack);
        platform::Painter painter(*window);
        DrawWindow(painter, spec);
        platform::Painter(*screen).CopyFrom(*window, window->Bounds(), spec.at);
    }
    if (spec.noise > 0) {
        AddNoise(*screen, spec.noise);
    }
    return screen;
}

TEST(MainWindowJudge, PassesTheDrawnWindowAndNamesWhatAWindowLacks) {
    struct Case {
        const char* name;
        ScreenSpec spec;
        ScreenFault fault;
    };
    // clang-format off
    const Case cases[] = {
        {"drawn",                                 {},                                                   ScreenFault::kNone},
        {"drawn elsewhere on a larger screen",    {.width = 1920, .height = 1080, .at = {20, 800}},     ScreenFault::kNone},
        {"drawn, decoded with noise",             {.noise = 8},                                         ScreenFault::kNone},
        {"nothing on the screen",                 {.shown = false},                                     ScreenFault::kNoWindow},
        {"without its skin: black, title text",   {.skin = false},                                      ScreenFault::kBlack},
        {"without its skin, decoded with noise",  {.skin = false, .noise = 8},                          ScreenFault::kBlack},
        {"of the four-tile height",               {.windowHeight = 400},                                ScreenFault::kNoWindow},
        {"the search page's title bar",           {.buttons = Buttons::kSearchPage},                    ScreenFault::kNoTitleButtons},
        {"no glyphs on the title bar",            {.buttons = Buttons::kNone},                          ScreenFault::kNoTitleButtons},
        {"a light title bar",                     {.lightTitleBar = true},                              ScreenFault::kNoTitleButtons},
        {"one tile",                              {.tiles = 1},                                         ScreenFault::kNoTiles},
        {"no tiles",                              {.tiles = 0},                                         ScreenFault::kNoTiles},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto screen = DrawScreen(c.spec);
        ASSERT_TRUE(screen);
        const runjudge::ScreenVerdict verdict = runjudge::JudgeMainWindow(*screen);
        EXPECT_EQ(verdict.fault, c.fault) << verdict.reason;
        EXPECT_FALSE(verdict.reason.empty());
    }
}

TEST(MainWindowJudge, TellsTheFourTileWindowAndTheSearchPageApart) {
    using runjudge::WindowLook;
    const ScreenSpec two{};
    const ScreenSpec four{.windowHeight = 400, .tiles = 4};
    const ScreenSpec search{.buttons = Buttons::kSearchPage, .tiles = 0, .searchButtons = 2};
    struct Case {
        const char* name;
        ScreenSpec spec;
        WindowLook look;
        ScreenFault fault;
    };
    // clang-format off
    const Case cases[] = {
        {"four tiles",                           four,                                              WindowLook::kMainWindowFour, ScreenFault::kNone},
        {"four tiles, decoded with noise",       {.windowHeight = 400, .tiles = 4, .noise = 8},     WindowLook::kMainWindowFour, ScreenFault::kNone},
        {"the tall window with two tiles drawn", {.windowHeight = 400, .tiles = 2},                 WindowLook::kMainWindowFour, ScreenFault::kNoTiles},
        {"the tall window without its skin",     {.windowHeight = 400, .skin = false, .tiles = 4},  WindowLook::kMainWindowFour, ScreenFault::kBlack},
        {"two tiles for four",                   two,                                               WindowLook::kMainWindowFour, ScreenFault::kNoWindow},
        {"the search page",                      search,                                            WindowLook::kSearchPage,     ScreenFault::kNone},
        {"the search page without its buttons",  {.buttons = Buttons::kSearchPage, .tiles = 0},     WindowLook::kSearchPage,     ScreenFault::kNoTiles},
        {"the search page without its skin",     {.skin = false, .buttons = Buttons::kSearchPage},  WindowLook::kSearchPage,     ScreenFault::kBlack},
        {"the main window for the search page",  two,                                               WindowLook::kSearchPage,     ScreenFault::kNoTiles},
        {"the search page for the main window",  search,                                            WindowLook::kMainWindowTwo,  ScreenFault::kNoTitleButtons},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto screen = DrawScreen(c.spec);
        ASSERT_TRUE(screen);
        const runjudge::ScreenVerdict verdict = runjudge::JudgeWindow(*screen, c.look);
        EXPECT_EQ(verdict.fault, c.fault) << verdict.reason;
    }
}

// The README's pictures, taken from the real program (trimmed to the window
// and a margin of the screen's background), pass as what they show and
// fail as anything else.
TEST(MainWindowJudge, PassesTheReadmePicturesAsWhatTheyShow) {
    using runjudge::WindowLook;
    const struct {
        const char* file;
        WindowLook look;
    } pictures[] = {{"search_page.png", WindowLook::kSearchPage},
                    {"main_window_two.png", WindowLook::kMainWindowTwo},
                    {"main_window_four.png", WindowLook::kMainWindowFour}};
    for (const auto& picture : pictures) {
        for (const auto& as : pictures) {
            SCOPED_TRACE(std::string(picture.file) + " as " + as.file);
            const runjudge::ScreenVerdict verdict =
                runjudge::JudgeWindowFile(std::string(PEMU_DOCS_DIR "/") + picture.file, as.look);
            EXPECT_EQ(verdict.fault == ScreenFault::kNone, picture.look == as.look)
                << verdict.reason;
        }
    }
}

TEST(MainWindowJudge, SaysWhereTheWindowStandsAndHowBlackItIs) {
    EXPECT_NE(runjudge::JudgeMainWindow(*DrawScreen({})).reason.find("at (377, 245), 526 x 230"),
              std::string::npos);
    EXPECT_NE(runjudge::JudgeMainWindow(*DrawScreen({.skin = false})).reason.find("light pixels"),
              std::string::npos);
}

TEST(MainWindowJudge, JudgesFiles) {
    testsupport::TempDir dir;
    auto write = [&](const char* name, const ScreenSpec& spec) {
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(platform::EncodePng(*DrawScreen(spec), &png, &error)) << error;
        std::ofstream(dir.File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    };
    write("drawn.png", {});
    write("black.png", {.skin = false});
    std::ofstream(dir.File("text.png")) << "not a picture\n";

    struct Case {
        const char* file;
        ScreenFault fault;
    };
    const Case cases[] = {
        {"drawn.png", ScreenFault::kNone},
        {"black.png", ScreenFault::kBlack},
        {"missing.png", ScreenFault::kUnreadable},
        {"text.png", ScreenFault::kUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const runjudge::ScreenVerdict verdict = runjudge::JudgeMainWindowFile(dir.File(c.file));
        EXPECT_EQ(verdict.fault, c.fault) << verdict.reason;
        if (c.fault == ScreenFault::kUnreadable) {
            EXPECT_NE(verdict.reason.find(c.file), std::string::npos) << verdict.reason;
        }
    }
}

}  // namespace
