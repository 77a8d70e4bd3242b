#include "ui/dialogs/key_stops.h"

#include "platform/window/layout_order.h"

namespace ui {

std::vector<KeyStop> InLayoutOrder(std::vector<KeyStop> stops) {
    std::vector<platform::Rect> rects;
    rects.reserve(stops.size());
    for (const KeyStop& s : stops) {
        rects.push_back(s.rect);
    }
    std::vector<KeyStop> ordered;
    ordered.reserve(stops.size());
    for (size_t i : platform::LayoutOrder(rects)) {
        ordered.push_back(stops[i]);
    }
    return ordered;
}

std::optional<size_t> NextKeyStop(size_t count, std::optional<size_t> current, bool backward) {
    if (count == 0) {
        return std::nullopt;
    }
    if (!current || *current >= count) {
        return backward ? count - 1 : 0;
    }
    return backward ? (*current + count - 1) % count : (*current + 1) % count;
}

bool IsKeyStopWidget(uint32_t controlId) {
    constexpr uint32_t kSliderBar = 30193, kSliderHighlight = 30194;
    return controlId != kSliderBar && controlId != kSliderHighlight;
}

}  // namespace ui
