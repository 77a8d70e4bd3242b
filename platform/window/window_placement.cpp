#include "platform/window/window_placement.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

// `start` moved into [low, high - length]; the low end wins when the span
// is shorter than `length`.
int Within(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

int Area(const Rect& r) {
    return r.IsEmpty() ? 0 : r.Width() * r.Height();
}

bool Inside(const Rect& r, const Rect& screen) {
    return r.left >= screen.left && r.top >= screen.top && r.right <= screen.right &&
           r.bottom <= screen.bottom;
}

}  // namespace

Rect KeptOnScreen(const Rect& outer, const Rect& screen) {
    const int x = Within(outer.left, outer.Width(), screen.left, screen.right);
    const int y = Within(outer.top, outer.Height(), screen.top, screen.bottom);
    return Rect::FromXywh(x, y, outer.Width(), outer.Height());
}

Rect PlaceBeside(const Rect& owner, int width, int height, const Rect& screen, int gap) {
    const int alongY = Within(owner.top, height, screen.top, screen.bottom);
    const int alongX = Within(owner.left, width, screen.left, screen.right);
    const std::array<Rect, 4> sides = {
        Rect::FromXywh(owner.right + gap, alongY, width, height),         // right
        Rect::FromXywh(owner.left - gap - width, alongY, width, height),  // left
        Rect::FromXywh(alongX, owner.bottom + gap, width, height),        // below
        Rect::FromXywh(alongX, owner.top - gap - height, width, height),  // above
    };
    for (const Rect& side : sides) {
        if (Inside(side, screen)) {
            return side;
        }
    }
    // No side has room: a side kept on the screen, the one that covers the
    // least of the owner, but first of all one that leaves the owner's title
    // bar and its buttons free (below, on a screen a little too low).
    const Rect titleBar{owner.left, owner.top, owner.right, owner.top + kOwnerTitleBar};
    auto worse = [&](const Rect& a, const Rect& b) {
        const bool aCoversTitle = !a.Intersect(titleBar).IsEmpty();
        const bool bCoversTitle = !b.Intersect(titleBar).IsEmpty();
        if (aCoversTitle != bCoversTitle) {
            return aCoversTitle;
        }
        return Area(a.Intersect(owner)) > Area(b.Intersect(owner));
    };
    Rect best = KeptOnScreen(sides[0], screen);
    for (const Rect& side : sides) {
        if (const Rect kept = KeptOnScreen(side, screen); worse(best, kept)) {
            best = kept;
        }
    }
    return best;
}

Rect PlaceFramedBeside(const Rect& owner, int width, int height, const Rect& screen) {
    const FrameMargins& f = kFrameAllowance;
    const Rect outer =
        PlaceBeside(owner, width + f.left + f.right, height + f.top + f.bottom, screen);
    return Rect::FromXywh(outer.left, outer.top, width, height);
}

}  // namespace platform
