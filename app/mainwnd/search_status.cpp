// The search page's animations and the quick connect's status on the main
// window: the engine's timers 170 and 171 and its connect result.
#include <initializer_list>

#include "app/features/quick_profile_flow.h"
#include "app/mainwnd/main_window.h"
#include "ui/widgets/qk_image.h"

namespace pemuapp {
namespace {

constexpr uint32_t kBlinkIds[] = {10004, 10060};
constexpr uint32_t kProgressIds[] = {10005, 10059};

}  // namespace

int NextBlinkFrame(int frame) {
    return (frame + 1) % 4;
}

int NextProgressFrame(int frame, int frames) {
    return frame + 1 < frames ? frame + 1 : 0;
}

void MainWindow::AnimateWidget(uint32_t id) {
    const bool blink = id == kBlinkIds[0] || id == kBlinkIds[1];
    const uint32_t* ids = blink ? kBlinkIds : kProgressIds;
    ui::CQKin* widget = FindWidget(ids[0]);
    if (!widget) {
        widget = FindWidget(ids[1]);
    }
    int& frame = blink ? m_blinkFrame : m_progressFrame;
    frame =
        blink ? NextBlinkFrame(frame) : NextProgressFrame(frame, widget ? widget->FrameCount() : 0);
    auto* image = dynamic_cast<ui::CQKImage*>(widget);
    if (!image) {
        return;  // no such widget on the page: only the step is kept
    }
    image->SetCurrentFrame(frame);
    RefreshPage();
}

void MainWindow::ShowConnectStatus(uint32_t widgetId) {
    if (widgetId != kConnectReached && widgetId != kConnectFailed) {
        return;
    }
    m_connectStatus = widgetId;
    bool shown = false;
    for (const uint32_t id : {kConnectReached, kConnectFailed}) {
        if (ui::CQKin* widget = FindWidget(id)) {
            SetVisible(*widget, id == widgetId);
            shown = true;
        }
    }
    if (shown) {
        RefreshPage();
        m_wm.Invalidate(Window());
    }
}

}  // namespace pemuapp
