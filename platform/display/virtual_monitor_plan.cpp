#include <algorithm>

#include "platform/display/virtual_monitor.h"

namespace platform {

std::optional<VirtualMonitorPlan> PlanVirtualMonitor(const ScreenLayout& layout) {
    if (layout.width <= 0 || layout.height <= 0) {
        return std::nullopt;
    }
    // The part of the screen the monitors take, and the size wanted.
    int top = 0, right = 0;
    ScreenArea wanted{0, 0, layout.width, layout.height};
    if (layout.monitors.empty()) {
        right = layout.width;
    } else {
        top = layout.monitors.front().y;
        for (const ScreenArea& m : layout.monitors) {
            right = std::max(right, m.x + m.width);
            top = std::min(top, m.y);
        }
        wanted = layout.monitors.front();
    }
    top = std::max(top, 0);
    const int widest = std::max(layout.width, layout.maxWidth);
    const int tallest = std::max(layout.height, layout.maxHeight);
    VirtualMonitorPlan plan;
    plan.area = {right, top, std::min(wanted.width, widest - right),
                 std::min(wanted.height, tallest - top)};
    if (plan.area.width < kVirtualMonitorMinWidth || plan.area.height < kVirtualMonitorMinHeight) {
        return std::nullopt;
    }
    plan.screenWidth = std::max(layout.width, plan.area.x + plan.area.width);
    plan.screenHeight = std::max(layout.height, plan.area.y + plan.area.height);
    return plan;
}

}  // namespace platform
