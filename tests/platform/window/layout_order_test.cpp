// The reading order of a window's controls: rows from the top, each from the
// left, a control joining the row whose first control's height holds its
// middle.
#include "platform/window/layout_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(LayoutOrderTest, RowsFromTheTopEachFromTheLeft) {
    const struct {
        const char* what;
        std::vector<Rect> rects;
        std::vector<size_t> order;
    } rows[] = {
        {"a column", {Rect::FromXywh(10, 60, 50, 20), Rect::FromXywh(10, 20, 50, 20)}, {1, 0}},
        {"a row, given right to left",
         {Rect::FromXywh(184, 118, 72, 16), Rect::FromXywh(106, 118, 72, 16)},
         {1, 0}},
        {"a small button beside a box a little lower joins its row",
         {Rect::FromXywh(270, 63, 16, 16), Rect::FromXywh(110, 61, 150, 20),
          Rect::FromXywh(110, 86, 150, 20)},
         {1, 0, 2}},
        {"a control whose middle lies below the row starts the next",
         {Rect::FromXywh(60, 33, 12, 12), Rect::FromXywh(24, 11, 24, 24),
          Rect::FromXywh(222, 11, 24, 24)},
         {1, 2, 0}},
        {"equal places keep their given order",
         {Rect::FromXywh(0, 0, 10, 10), Rect::FromXywh(0, 0, 10, 10)},
         {0, 1}},
        {"nothing", {}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(LayoutOrder(r.rects), r.order);
    }
}

}  // namespace
}  // namespace platform
