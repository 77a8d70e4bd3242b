#include "tests/app/pemu/main_window_judge.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/draw/geometry.h"
#include "platform/draw/image_loader.h"

namespace runjudge {
namespace {

// A pixel is light from this luma up: the window's body is 235-246, its
// tiles' frames 199, its title bar 40-58, the glyphs on it 230-255.
constexpr int kLight = 160;
// and dark below this (the title bar).
constexpr int kDark = 100;
// A pixel belongs to the background while no channel of it differs from the
// screen's corner by more than this: the simulator's decoded pictures stray
// by up to 18 around the window; the darkest part of the window, its title
// bar, differs by more than 50 from a black background.
constexpr int kBackgroundSlack = 32;
// A glyph's 16 x 16 box on the title bar: the narrowest glyph (minimise)
// has 18 light pixels, the widest (settings) leaves 158 of the bar dark.
constexpr int kGlyphBox = 16;
constexpr int kGlyphLight = 8, kGlyphDark = 64;
// A frame pixel is darker than the body on both sides of it (6 pixels out
// and in) by 38 or more; it counts as seen from 16, one pixel either way.
constexpr int kFrameStep = 16;
constexpr int kFrameReach = 6, kFrameSlack = 1;
// Most of a frame must be seen; its corners are left out.
constexpr int kFrameCorner = 10;
constexpr int kFrameSeenPercent = 80;

// The windows as the user sees them (client coordinates). A size may be off
// by a pixel or two in a lossy picture.
constexpr int kSizeSlack = 4;
struct TitleButton {
    const char* name;
    int x;  // the middle of its glyph; all stand at y 13
};
constexpr int kTitleButtonY = 13;
// A one-pixel frame: its pixels lie on the edges of the rectangle (right
// and bottom exclusive). The body is looked at `reach` pixels out and in:
// the search page's buttons stand 4 pixels above the window's bottom edge.
struct Frame {
    const char* name;
    platform::Rect rect;
    int reach = kFrameReach;
};
struct Look {
    const char* name;
    int width, height;
    std::vector<TitleButton> buttons;
    std::vector<Frame> frames;
};

const Look& LookOf(WindowLook look) {
    static const Look kTwo{"the main window",
                           526,
                           230,
                           {{"media", 423}, {"settings", 451}, {"minimise", 479}, {"close", 505}},
                           {{"tile 1", {35, 56, 249, 178}}, {"tile 2", {276, 56, 490, 178}}}};
    static const Look kFour{"the four-tile main window",
                            526,
                            400,
                            kTwo.buttons,
                            {{"tile 1", {35, 56, 249, 178}},
                             {"tile 2", {276, 56, 490, 178}},
                             {"tile 3", {35, 229, 249, 351}},
                             {"tile 4", {276, 229, 490, 351}}}};
    static const Look kSearch{"the search page",
                              526,
                              230,
                              {{"minimise", 479}, {"close", 505}},
                              {{"the TROUBLESHOOT button", {334, 198, 419, 226}, 3},
                               {"the MANUAL ADD button", {429, 198, 514, 226}, 3}}};
    switch (look) {
        case WindowLook::kMainWindowFour:
            return kFour;
        case WindowLook::kSearchPage:
            return kSearch;
        case WindowLook::kMainWindowTwo:
            break;
    }
    return kTwo;
}

int Luma(platform::Argb p) {
    return (299 * p.Red() + 587 * p.Green() + 114 * p.Blue()) / 1000;
}

bool IsBackground(platform::Argb p, platform::Argb background) {
    return std::abs(p.Red() - background.Red()) <= kBackgroundSlack &&
           std::abs(p.Green() - background.Green()) <= kBackgroundSlack &&
           std::abs(p.Blue() - background.Blue()) <= kBackgroundSlack;
}

std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The screen's lumas and which pixels are not its background, read once.
class ScreenMaps {
public:
    explicit ScreenMaps(const platform::Surface& screen)
        : m_width(screen.Width()), m_height(screen.Height()) {
        const platform::Argb background = screen.PixelAt(0, 0);
        const size_t count = static_cast<size_t>(m_width) * m_height;
        m_luma.resize(count);
        m_foreground.resize(count);
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                const platform::Argb p = screen.PixelAt(x, y);
                m_luma[Index(x, y)] = static_cast<uint8_t>(Luma(p));
                m_foreground[Index(x, y)] = !IsBackground(p, background);
            }
        }
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // 0 outside the screen.
    int LumaAt(int x, int y) const {
        return x >= 0 && y >= 0 && x < m_width && y < m_height ? m_luma[Index(x, y)] : 0;
    }
    bool Foreground(int x, int y) const { return m_foreground[Index(x, y)] != 0; }
    size_t ForegroundCount() const {
        return static_cast<size_t>(std::count(m_foreground.begin(), m_foreground.end(), 1));
    }
    size_t LightCount() const {
        return static_cast<size_t>(
            std::count_if(m_luma.begin(), m_luma.end(), [](uint8_t l) { return l >= kLight; }));
    }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * m_width + x; }

    int m_width;
    int m_height;
    std::vector<uint8_t> m_luma;
    std::vector<uint8_t> m_foreground;
};

// The longest run of `counts` that reach `least`: [first, end).
std::pair<int, int> LongestRun(const std::vector<int>& counts, int least) {
    std::pair<int, int> best{0, 0};
    int start = -1;
    for (int i = 0; i <= static_cast<int>(counts.size()); ++i) {
        const bool in = i < static_cast<int>(counts.size()) && counts[i] >= least;
        if (in && start < 0) {
            start = i;
        } else if (!in && start >= 0) {
            if (i - start > best.second - best.first) {
                best = {start, i};
            }
            start = -1;
        }
    }
    return best;
}

// Where the window stands: the longest runs of columns and rows of which at
// least half the window's height or width is not background. A cursor, a
// line of text or a few stray pixels of a lossy picture never reach that.
platform::Rect FindWindow(const ScreenMaps& maps, const Look& look) {
    std::vector<int> columns(maps.Width()), rows(maps.Height());
    for (int y = 0; y < maps.Height(); ++y) {
        for (int x = 0; x < maps.Width(); ++x) {
            if (maps.Foreground(x, y)) {
                ++columns[x];
                ++rows[y];
            }
        }
    }
    const auto [left, right] = LongestRun(columns, look.height / 2);
    const auto [top, bottom] = LongestRun(rows, look.width / 2);
    return {left, top, right, bottom};
}

// The names of the title-bar buttons whose glyph is not seen, "" when all are.
std::string MissingTitleButtons(const ScreenMaps& maps, const Look& look, platform::Point origin) {
    std::string missing;
    for (const TitleButton& button : look.buttons) {
        int light = 0, dark = 0;
        const int left = origin.x + button.x - kGlyphBox / 2;
        const int top = origin.y + kTitleButtonY - kGlyphBox / 2;
        for (int y = top; y < top + kGlyphBox; ++y) {
            for (int x = left; x < left + kGlyphBox; ++x) {
                const int l = maps.LumaAt(x, y);
                light += l >= kLight;
                dark += l < kDark;
            }
        }
        if (light < kGlyphLight || dark < kGlyphDark) {
            missing += Format("%s%s (%d light, %d dark pixels)", missing.empty() ? "" : ", ",
                              button.name, light, dark);
        }
    }
    return missing;
}

// One point of a frame's edge is seen when a pixel at most kFrameSlack away
// across the edge is darker by kFrameStep than the body `reach` pixels out
// and in.
bool FramePointSeen(const ScreenMaps& maps, platform::Point at, platform::Point across, int reach) {
    const int before = maps.LumaAt(at.x - reach * across.x, at.y - reach * across.y);
    const int after = maps.LumaAt(at.x + reach * across.x, at.y + reach * across.y);
    if (before < kLight || after < kLight) {
        return false;
    }
    for (int d = -kFrameSlack; d <= kFrameSlack; ++d) {
        const int l = maps.LumaAt(at.x + d * across.x, at.y + d * across.y);
        if (l + kFrameStep <= std::min(before, after)) {
            return true;
        }
    }
    return false;
}

// The share of a tile's frame seen, in percent (its corners left out).
int FrameSeenPercent(const ScreenMaps& maps, const platform::Rect& frame, int reach) {
    int seen = 0, looked = 0;
    for (int x = frame.left + kFrameCorner; x < frame.right - kFrameCorner; ++x) {
        seen += FramePointSeen(maps, {x, frame.top}, {0, 1}, reach);
        seen += FramePointSeen(maps, {x, frame.bottom - 1}, {0, 1}, reach);
        looked += 2;
    }
    for (int y = frame.top + kFrameCorner; y < frame.bottom - kFrameCorner; ++y) {
        seen += FramePointSeen(maps, {frame.left, y}, {1, 0}, reach);
        seen += FramePointSeen(maps, {frame.right - 1, y}, {1, 0}, reach);
        looked += 2;
    }
    return looked ? seen * 100 / looked : 0;
}

}  // namespace

bool WindowLookNamed(const std::string& name, WindowLook* look) {
    if (name == "two") {
        *look = WindowLook::kMainWindowTwo;
    } else if (name == "four") {
        *look = WindowLook::kMainWindowFour;
    } else if (name == "search") {
        *look = WindowLook::kSearchPage;
    } else {
        return false;
    }
    return true;
}

ScreenVerdict JudgeWindow(const platform::Surface& screen, WindowLook which) {
    const Look& look = LookOf(which);
    const ScreenMaps maps(screen);
    const size_t pixels = static_cast<size_t>(maps.Width()) * maps.Height();
    if (maps.ForegroundCount() == 0) {
        return {ScreenFault::kNoWindow, "no window: the screen shows nothing but its background"};
    }
    // Most of a drawn window is light (its body); a window without its skin
    // shows only its title text.
    const size_t light = maps.LightCount();
    const size_t leastLight = static_cast<size_t>(look.width) * look.height / 2;
    if (light < leastLight) {
        return {ScreenFault::kBlack,
                Format("the window is black: %zu light pixels on the screen (%.2f %%), where %s "
                       "drawn alone has more than %zu",
                       light, 100.0 * static_cast<double>(light) / static_cast<double>(pixels),
                       look.name, leastLight)};
    }
    const platform::Rect window = FindWindow(maps, look);
    if (std::abs(window.Width() - look.width) > kSizeSlack ||
        std::abs(window.Height() - look.height) > kSizeSlack) {
        return {ScreenFault::kNoWindow,
                Format("not %s: what stands on the background spans %d x %d at (%d, %d), %s is "
                       "%d x %d",
                       look.name, window.Width(), window.Height(), window.left, window.top,
                       look.name, look.width, look.height)};
    }
    const platform::Point origin{window.left, window.top};
    const std::string missing = MissingTitleButtons(maps, look, origin);
    if (!missing.empty()) {
        return {ScreenFault::kNoTitleButtons, "the title bar's buttons are not drawn: " + missing};
    }
    for (const Frame& frame : look.frames) {
        const int seen = FrameSeenPercent(maps, frame.rect.Offset(origin.x, origin.y), frame.reach);
        if (seen < kFrameSeenPercent) {
            return {ScreenFault::kNoTiles,
                    Format("%s is not drawn: %d %% of its frame seen", frame.name, seen)};
        }
    }
    return {ScreenFault::kNone,
            Format("%s is drawn at (%d, %d), %d x %d, with its title-bar buttons and frames; "
                   "%.1f %% of the screen is light",
                   look.name, window.left, window.top, window.Width(), window.Height(),
                   100.0 * static_cast<double>(light) / static_cast<double>(pixels))};
}

ScreenVerdict JudgeMainWindow(const platform::Surface& screen) {
    return JudgeWindow(screen, WindowLook::kMainWindowTwo);
}

ScreenVerdict JudgeWindowFile(const std::string& path, WindowLook look) {
    std::string why = "cannot read it";
    const platform::ImageLoader loader("", [&](const std::string& line) { why = line; });
    const std::unique_ptr<platform::Image> image = loader.LoadFile(path);
    if (!image) {
        return {ScreenFault::kUnreadable, why};
    }
    return JudgeWindow(image->Pixels(), look);
}

ScreenVerdict JudgeMainWindowFile(const std::string& path) {
    return JudgeWindowFile(path, WindowLook::kMainWindowTwo);
}

}  // namespace runjudge
