// A check for tests that look at a common dialog: every caption of its
// skinned widgets shows whole at the size it is drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/dialogs/common_dialog_window.h"
#include "ui/widgets/drawing_functions.h"
#include "ui/widgets/qk_text.h"

namespace ui {

// Each caption fits its box (and the window, `window`'s size): on one line,
// or for text elements wrapped; buttons on one line, or with
// `buttonsMayWrap` on lines broken between words (no word split).
inline void ExpectCaptionsWhole(CommonDialogWindow& w, platform::Rect window,
                                const std::string& what = {}, bool buttonsMayWrap = false) {
    for (const WidgetPtr<>& widget : w.Widgets()) {
        if (widget->Caption().empty()) {
            continue;
        }
        const bool text = widget->ClassNameText() == "CQKText";
        // Drawn in `own`, seen within the window.
        const platform::Rect own = text ? widget->VisibleArea() : widget->GetRect();
        const platform::Rect box =
            own.Intersect(platform::Rect{0, 0, window.Width(), window.Height()});
        const int size = widget->TextSize();
        const std::string& family = widget->FontFamily();
        // At the weight it is drawn with.
        const int weight = text ? static_cast<const CQKText&>(*widget).Weight() : 400;
        const platform::Size line = MeasureTextExtent(widget->Caption(), family, size, -1, weight);
        bool whole = line.width <= box.Width() && line.height <= box.Height();
        // A button's lines break between words only: each word fits a line.
        bool wordsFit = text || buttonsMayWrap;
        if (!whole && !text && buttonsMayWrap) {
            const std::string& caption = widget->Caption();
            for (size_t start = 0; start < caption.size();) {
                const size_t end = std::min(caption.find(' ', start), caption.size());
                wordsFit = wordsFit && MeasureTextExtent(caption.substr(start, end - start), family,
                                                         size, -1, weight)
                                               .width <= box.Width();
                start = end + 1;
            }
        }
        if (!whole && wordsFit) {
            // Its lines break where it is drawn; they must show within the window.
            const platform::Size wrapped =
                MeasureTextExtent(widget->Caption(), family, size, own.Width(), weight);
            whole = wrapped.width <= box.Width() && wrapped.height <= box.Height();
        }
        EXPECT_TRUE(whole) << what << " " << widget->ElementName() << " \"" << widget->Caption()
                           << "\" at " << size << " px: " << line.width << " x " << line.height
                           << " in " << box.Width() << " x " << box.Height();
    }
}

}  // namespace ui
