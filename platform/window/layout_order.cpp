#include "platform/window/layout_order.h"

#include <algorithm>
#include <numeric>

namespace platform {

std::vector<size_t> LayoutOrder(const std::vector<Rect>& rects) {
    std::vector<size_t> order(rects.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return rects[a].top != rects[b].top ? rects[a].top < rects[b].top
                                            : rects[a].left < rects[b].left;
    });
    auto byLeft = [&](size_t a, size_t b) { return rects[a].left < rects[b].left; };
    size_t rowStart = 0;
    while (rowStart < order.size()) {
        const Rect& first = rects[order[rowStart]];
        const int rowBottom = std::max(first.bottom, first.top + 1);
        size_t rowEnd = rowStart + 1;
        while (rowEnd < order.size()) {
            const Rect& r = rects[order[rowEnd]];
            const int middle = r.top + r.Height() / 2;
            if (middle >= rowBottom) {
                break;
            }
            ++rowEnd;
        }
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(rowStart),
                         order.begin() + static_cast<std::ptrdiff_t>(rowEnd), byLeft);
        rowStart = rowEnd;
    }
    return order;
}

}  // namespace platform
