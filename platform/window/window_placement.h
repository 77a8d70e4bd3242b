// Where a top-level goes on the screen: beside the window it serves, and
// kept wholly on the screen when the screen changes. Pure rules over
// rectangles, in screen coordinates; the window layer and the pages that
// place their own windows use them.
//
// The rectangles are "outer" ones: a framed window's client area with the
// window manager's frame around it (see FrameMargins). A top-level asked to
// go to an outer rectangle's top-left corner gets its frame's corner there,
// its client area inside.
#pragma once

#include "platform/draw/geometry.h"

namespace platform {

// What a window manager's frame adds around a client area.
struct FrameMargins {
    int left = 0;
    int top = 0;  // the title bar
    int right = 0;
    int bottom = 0;
};

// The room kept for the frame of a framed top-level (WindowOptions::framed)
// before the window manager says how large it is: a title bar and borders
// of the usual themes fit within it.
inline constexpr FrameMargins kFrameAllowance{6, 32, 6, 6};
// The top strip of a window that holds its title bar and buttons, drawn by
// the window itself or by the window manager.
inline constexpr int kOwnerTitleBar = 32;

// `client` with `frame` around it.
constexpr Rect WithFrame(const Rect& client, const FrameMargins& frame) {
    return {client.left - frame.left, client.top - frame.top, client.right + frame.right,
            client.bottom + frame.bottom};
}

// `outer` moved as little as needed to lie wholly within `screen`; one larger
// than the screen keeps its top-left corner (the title bar) in view.
Rect KeptOnScreen(const Rect& outer, const Rect& screen);

// An outer rectangle of `width` x `height` beside `owner`, `gap` pixels
// away, within `screen`: on the owner's right, else its left, else below,
// else above, the first side where it fits wholly without covering the
// owner; its edge lines up with the owner's top (left for below and above)
// as far as the screen lets it. When no side has room, a side kept on the
// screen: one clear of the owner's title bar (its top kOwnerTitleBar
// pixels) if any is, and of those the one that covers the least of it.
Rect PlaceBeside(const Rect& owner, int width, int height, const Rect& screen, int gap = 8);

// The rectangle to make (or move) a framed window of a `width` x `height`
// client area with, so that the window and its frame (kFrameAllowance) lie
// beside `owner` within `screen` (PlaceBeside).
Rect PlaceFramedBeside(const Rect& owner, int width, int height, const Rect& screen);

}  // namespace platform
