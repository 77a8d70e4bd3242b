// The receiver list panel sized to the window's height: the window's
// outline, the rows shown, the first visible row and the list's box.
#include <algorithm>

#include "app/mainwnd/main_window.h"
#include "app/mainwnd/window_shape.h"
#include "ui/widgets/qk_list_view.h"
#include "ui/widgets/qk_scrollbar.h"

namespace pemuapp {
namespace {

constexpr int kListWidth = 284;
constexpr int kRowHeight = 20;
constexpr int kScrollbarWidth = 17;

}  // namespace

void MainWindow::LayoutListPanel(int top, int bottom) {
    if (!m_listView) {
        return;
    }
    const platform::WindowId window = Window();
    const int height = bottom - top;
    // The page keeps its width (its buttons and the list's rows span it)
    // and its plain outline; the veil and the rows fill the new height.
    m_panelHeight = height;
    if (window) {
        m_wm.SetRegion(window,
                       platform::Region::FromRect(platform::Rect{0, 0, kMainWidth, height}));
        if (std::optional<platform::Rect> r = m_wm.GetRect(window)) {
            m_wm.Move(window, platform::Rect::FromXywh(r->left, r->top, kMainWidth, height));
        }
    }
    const int rows = ListPanelRows(top, bottom);
    m_listView->SetShownRows(rows);
    const int receivers = m_listView->RowCount();
    const int first = ListPanelFirstVisible(m_listView->FirstVisible(), receivers, rows);
    m_listView->SetFirstVisible(first);
    const platform::Rect at = m_listView->GetRect();
    m_listView->SetRect(platform::Rect::FromXywh(at.left, at.top, kListWidth, rows * kRowHeight));
    if (ui::CQKScrollbar* bar = m_listView->Scrollbar()) {
        bar->SetFirstVisible(first);
        const bool shown = receivers > rows;
        bar->SetRect(platform::Rect::FromXywh(at.left + kListWidth, at.top,
                                              shown ? kScrollbarWidth : 0, rows * kRowHeight));
        bar->SetVisibleFlag(shown);
        bar->ShowWidgetWindow(shown);
    }
    RefreshPage();
    m_wm.Invalidate(window);
}

void MainWindow::ScrollReceiverList(int rows) {
    if (!m_listView || !m_listShown || rows == 0) {
        return;
    }
    const int shown = std::max(1, m_listView->ShownRows());
    const int last = std::max(0, m_listView->RowCount() - shown);
    const int first = std::clamp(m_listView->FirstVisible() + rows, 0, last);
    if (first == m_listView->FirstVisible()) {
        return;  // at its end already
    }
    m_listView->SetFirstVisible(first);
    if (ui::CQKScrollbar* bar = m_listView->Scrollbar()) {
        bar->SetFirstVisible(first);
    }
    RefreshPage();
    m_wm.Invalidate(Window());
}

}  // namespace pemuapp
