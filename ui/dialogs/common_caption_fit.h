// Captions that show whole: the text size at which a caption fits its box.
//
// The layout tables give each caption a box sized for the English text; a
// translation (or a wider font) may not fit it. Rather than cut a caption,
// the common dialog draws it smaller: the largest size, not above the one
// its style gives, at which it fits the box on one line or, where the
// caption may wrap, on several lines broken between words (a word is never
// split). A caption may prefer one line while a size allows it; button
// captions keep to one line only while a size at most kOneLineShrink below
// the style's allows it: beyond that, two lines at a larger size read better
// than one line much smaller than the captions beside it. A caption that
// fits at no size down to kMinCaptionSize is drawn at that size.
//
// Pure: the measuring is passed in (the dialog measures with its font;
// tests with a table).
// THREADING: any thread (the measure decides).
#pragma once

#include <functional>
#include <string_view>

#include "platform/draw/geometry.h"

namespace ui {

inline constexpr int kMinCaptionSize = 8;
// How much smaller than its style a button caption is drawn to keep it on
// one line before wrapping is tried.
inline constexpr int kOneLineShrink = 2;

// The size `text` takes at `pixelSize`: on one line when maxWidth < 0,
// else wrapped between words at maxWidth.
using CaptionMeasure =
    std::function<platform::Size(std::string_view text, int pixelSize, int maxWidth)>;

struct CaptionBox {
    platform::Size size;      // the room the caption has
    bool singleLine = false;  // it may not wrap
    // Rather smaller on one line than wrapped: wrapping is tried only when
    // no size fits one line...
    bool oneLineFirst = false;
    // ...down to this much below the style's (below 0: any size). Buttons
    // take kOneLineShrink.
    int oneLineShrink = -1;
};

// The size to draw `caption` at: `styleSize` when it fits, else the largest
// smaller size that fits, else kMinCaptionSize (never above styleSize).
int FittingCaptionSize(std::string_view caption, int styleSize, CaptionBox box,
                       const CaptionMeasure& measure);

}  // namespace ui
