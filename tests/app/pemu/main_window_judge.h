// The judge of the main job's pictures (scripts/run): a screen, as the run
// grabbed it or as the receiver simulator decoded it, must show the main
// window of the two-tile mode drawn from its skin: a window of 526 x 230 on
// the screen's background, mostly light, with the light glyphs of its four
// buttons (media, settings, minimise, close) on its dark title bar and the
// frames of its two tiles in its light body. A window whose skin was not
// found is black but for its title text.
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
    kNoTiles,         // a tile's frame is not seen in the light body
};

struct ScreenVerdict {
    ScreenFault fault = ScreenFault::kNone;
    // What was seen: where the window stands, or why it fails.
    std::string reason;
};

// Judges one screen.
ScreenVerdict JudgeMainWindow(const platform::Surface& screen);

// Reads the PNG, BMP or JPEG file at `path` and judges it; kUnreadable, with
// the reason, when it cannot be read.
ScreenVerdict JudgeMainWindowFile(const std::string& path);

}  // namespace runjudge
