// The keyboard's walk through a dialog: which of its controls Tab and
// Shift+Tab stop at, and in which order.
//
// A stop is a standard control (text box, address field, list, combo, check
// box or radio) or a skinned button of the dialog. They are walked in the
// order a reader meets them (platform/window/layout_order.h). Plain
// functions on plain values; the dialog window gathers the stops and moves
// the focus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/draw/geometry.h"

namespace ui {

struct KeyStop {
    enum class Kind : uint8_t {
        kControl,  // a standard control, focused through the window layer
        kWidget,   // a skinned widget, focused by the dialog (it draws the mark)
    };
    Kind kind = Kind::kControl;
    uint32_t id = 0;
    platform::Rect rect;   // in the dialog's client coordinates
    bool textBox = false;  // takes typing (a text box or an address field)

    bool operator==(const KeyStop&) const = default;
};

// The stops in the order the keyboard walks them.
std::vector<KeyStop> InLayoutOrder(std::vector<KeyStop> stops);

// The index of the stop after `current` (before it when `backward`),
// wrapping round; with no current stop, the first (or the last). nullopt
// when there are no stops.
std::optional<size_t> NextKeyStop(size_t count, std::optional<size_t> current, bool backward);

// Whether a skinned button of the dialogs is one the keyboard stops at: the
// pictures that the volume slider lays under its knob are not.
bool IsKeyStopWidget(uint32_t controlId);

// The skinned knob of the volume slider, which the arrow keys move.
inline constexpr uint32_t kVolumeKnobId = 30195;

}  // namespace ui
