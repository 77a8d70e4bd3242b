// The order in which a reader meets the controls of a window: row by row
// from the top, each row from the left. A control whose middle lies within
// the height of a row's first (topmost) control belongs to that row. The
// keyboard's Tab walks controls in this order. Plain function.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/draw/geometry.h"

namespace platform {

// The indices of `rects` (all in one window's coordinates) in reading
// order; equal places keep their given order.
std::vector<size_t> LayoutOrder(const std::vector<Rect>& rects);

}  // namespace platform
