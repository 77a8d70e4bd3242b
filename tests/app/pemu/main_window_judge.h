// The judge of the pictures of the real program: the main job's (scripts/run)
// and the README's (scripts/screenshots). A screen, as a run grabbed it or as
// the receiver simulator decoded it, must show one window drawn from its
// skin: a window of its size on the screen's background, mostly light, with
// the light glyphs of its buttons on its dark title bar and the one-pixel
// frames in its light body. The main window of the two-tile mode (526 x 230)
// shows four buttons (media, settings, minimise, close) and two tiles, the
// four-tile window (526 x 400) four tiles, the search page (526 x 230)
// minimise and close and the frames of its two buttons at the bottom. A
// window whose skin was not found is black but for its title text.
//
// Not a compare with a reference picture: the simulator's pictures are lossy,
// the window may stand anywhere on the screen, and the title shows the
// receiver's name. The verdict names the first thing that is missing.
//
// Plain functions, usable on any thread.
#pragma once

#include <string>

#include "platform/draw/surface.h"

namespace runjudge {

enum class ScreenFault {
    kNone,
    kUnreadable,      // the file is missing or no picture
    kNoWindow,        // nothing, or nothing of the main window's size, on the background
    kBlack,           // too few light pixels: the window's skin was not drawn
    kNoTitleButtons,  // a title-bar button shows no light glyph on a dark bar
    kNoTiles,         // a tile's (or a button's) frame is not seen in the light body
};

// The windows the judge knows.
enum class WindowLook {
    kMainWindowTwo,   // the main window with two tiles
    kMainWindowFour,  // the tall main window with four tiles
    kSearchPage,      // the page that looks for receivers
};

// The look named by "two", "four" or "search"; false for another name.
bool WindowLookNamed(const std::string& name, WindowLook* look);

struct ScreenVerdict {
    ScreenFault fault = ScreenFault::kNone;
    // What was seen: where the window stands, or why it fails.
    std::string reason;
};

// Judges one screen: does it show the window of `look` drawn?
ScreenVerdict JudgeWindow(const platform::Surface& screen, WindowLook look);
// The same for the main window with two tiles.
ScreenVerdict JudgeMainWindow(const platform::Surface& screen);

// Reads the PNG, BMP or JPEG file at `path` and judges it; kUnreadable, with
// the reason, when it cannot be read.
ScreenVerdict JudgeWindowFile(const std::string& path, WindowLook look);
ScreenVerdict JudgeMainWindowFile(const std::string& path);

}  // namespace runjudge
