#include "tests/app/pemu/main_window_judge.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/draw/geometry.h"
#include "platform/draw/image_loader.h"

namespace runjudge {
namespace {

// The main window of the two-tile mode, as the user sees it (client
// coordinates). Its size may be off by a pixel or two in a lossy picture.
constexpr int kWindowWidth = 526, kWindowHeight = 230;
constexpr int kSizeSlack = 4;
struct TitleButton {
    const char* name;
    int x;  // the middle of its glyph; all stand at y 13
};
constexpr TitleButton kTitleButtons[] = {
    {"media", 423}, {"settings", 451}, {"minimise", 479}, {"close", 505}};
constexpr int kTitleButtonY = 13;
// The one-pixel frames of the tiles: the frame's pixels lie on the edges of
// these rectangles (right and bottom exclusive).
constexpr platform::Rect kTileFrames[] = {{35, 56, 249, 178}, {276, 56, 490, 178}};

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
platform::Rect FindWindow(const ScreenMaps& maps) {
    std::vector<int> columns(maps.Width()), rows(maps.Height());
    for (int y = 0; y < maps.Height(); ++y) {
        for (int x = 0; x < maps.Width(); ++x) {
            if (maps.Foreground(x, y)) {
                ++columns[x];
                ++rows[y];
            }
        }
    }
    const auto [left, right] = LongestRun(columns, kWindowHeight / 2);
    const auto [top, bottom] = LongestRun(rows, kWindowWidth / 2);
    return {left, top, right, bottom};
}

// The names of the title-bar buttons whose glyph is not seen, "" when all are.
std::string MissingTitleButtons(const ScreenMaps& maps, platform::Point origin) {
    std::string missing;
    for (const TitleButton& button : kTitleButtons) {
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
// across the edge is darker by kFrameStep than the body on both sides.
bool FramePointSeen(const ScreenMaps& maps, platform::Point at, platform::Point across) {
    const int before = maps.LumaAt(at.x - kFrameReach * across.x, at.y - kFrameReach * across.y);
    const int after = maps.LumaAt(at.x + kFrameReach * across.x, at.y + kFrameReach * across.y);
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
int FrameSeenPercent(const ScreenMaps& maps, const platform::Rect& frame) {
    int seen = 0, looked = 0;
    for (int x = frame.left + kFrameCorner; x < frame.right - kFrameCorner; ++x) {
        seen += FramePointSeen(maps, {x, frame.top}, {0, 1});
        seen += FramePointSeen(maps, {x, frame.bottom - 1}, {0, 1});
        looked += 2;
    }
    for (int y = frame.top + kFrameCorner; y < frame.bottom - kFrameCorner; ++y) {
        seen += FramePointSeen(maps, {frame.left, y}, {1, 0});
        seen += FramePointSeen(maps, {frame.right - 1, y}, {1, 0});
        looked += 2;
    }
    return looked ? seen * 100 / looked : 0;
}

}  // namespace

ScreenVerdict JudgeMainWindow(const platform::Surface& screen) {
    const ScreenMaps maps(screen);
    const size_t pixels = static_cast<size_t>(maps.Width()) * maps.Height();
    if (maps.ForegroundCount() == 0) {
        return {ScreenFault::kNoWindow, "no window: the screen shows nothing but its background"};
    }
    // Most of a drawn window is light (its body); a window without its skin
    // shows only its title text.
    const size_t light = maps.LightCount();
    const size_t leastLight = static_cast<size_t>(kWindowWidth) * kWindowHeight / 2;
    if (light < leastLight) {
        return {ScreenFault::kBlack,
                Format("the window is black: %zu light pixels on the screen (%.2f %%), where a "
                       "drawn main window alone has more than %zu",
                       light, 100.0 * static_cast<double>(light) / static_cast<double>(pixels),
                       leastLight)};
    }
    const platform::Rect window = FindWindow(maps);
    if (std::abs(window.Width() - kWindowWidth) > kSizeSlack ||
        std::abs(window.Height() - kWindowHeight) > kSizeSlack) {
        return {ScreenFault::kNoWindow,
                Format("no main window: what stands on the background spans %d x %d at (%d, %d), "
                       "the main window is %d x %d",
                       window.Width(), window.Height(), window.left, window.top, kWindowWidth,
                       kWindowHeight)};
    }
    const platform::Point origin{window.left, window.top};
    const std::string missing = MissingTitleButtons(maps, origin);
    if (!missing.empty()) {
        return {ScreenFault::kNoTitleButtons, "the title bar's buttons are not drawn: " + missing};
    }
    for (size_t i = 0; i < std::size(kTileFrames); ++i) {
        const int seen = FrameSeenPercent(maps, kTileFrames[i].Offset(origin.x, origin.y));
        if (seen < kFrameSeenPercent) {
            return {ScreenFault::kNoTiles,
                    Format("tile %zu is not drawn: %d %% of its frame seen", i + 1, seen)};
        }
    }
    return {ScreenFault::kNone,
            Format("the main window is drawn at (%d, %d), %d x %d, with its title-bar buttons "
                   "and tiles; %.1f %% of the screen is light",
                   window.left, window.top, window.Width(), window.Height(),
                   100.0 * static_cast<double>(light) / static_cast<double>(pixels))};
}

ScreenVerdict JudgeMainWindowFile(const std::string& path) {
    std::string why = "cannot read it";
    const platform::ImageLoader loader("", [&](const std::string& line) { why = line; });
    const std::unique_ptr<platform::Image> image = loader.LoadFile(path);
    if (!image) {
        return {ScreenFault::kUnreadable, why};
    }
    return JudgeMainWindow(image->Pixels());
}

}  // namespace runjudge
