// MainWindowParts: what the main dialog's engine asks of the page: its
// drawing and layout (the receiver list, the receiver's name, the tiles,
// the search animations, the paint, the height the bottom-edge resize
// gives) and its own widgets (the device-name box, the receiver list's
// scrolling, the command menu, the settings item of the tray-less menu).
// The window's features are the engine's EngineFeatures; what the receiver
// session does reaches the page through SessionObserver, not through here.
//
// THREADING: user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/receiver/receiver_row.h"
#include "app/search/receiver_search.h"
#include "platform/draw/geometry.h"
#include "platform/window/window_id.h"

namespace pemuapp {

// The receiver list, the receiver's name, the tiles and the device-name
// box's visibility are the page's SearchView.
class MainWindowParts : public SearchView {
public:
    // --- the page ---------------------------------------------------------------
    virtual void BuildMainPage() = 0;
    // Frame of the widget `id` for the search animations.
    virtual void AnimateWidget(uint32_t id) = 0;
    // Presents `area` of the window's page; false when there is no page and
    // the engine draws its own status picture.
    virtual bool PaintMainWindow(const platform::Rect& area) = 0;
    // The window took a new height by the bottom-edge resize.
    virtual void LayoutForHeight(int height) = 0;
    // The page allows the bottom-edge resize.
    virtual bool AllowsResize() = 0;

    // --- the device-name box (control 1004) -------------------------------------
    // Its text, written back, the name sent to the receiver, the box hidden
    // (losing the focus), and Esc's cancel (hidden, text from the
    // receiver-name text).
    virtual std::string DeviceNameEditText() = 0;
    virtual void SetDeviceNameEditText(const std::string& text) = 0;
    virtual void SetDeviceName(const std::string& name) = 0;
    virtual void HideDeviceNameEdit() = 0;
    virtual void CancelDeviceNameEdit() = 0;
    // A click elsewhere cancels the device name: the box's own window is
    // not elsewhere.
    virtual platform::WindowId DeviceNameEditWindow() = 0;

    // --- the keys and the wheel ----------------------------------------------------
    virtual void ScrollReceiverList(int rows) = 0;
    // Offers the command menu at `screen`; false when the window has none
    // (the click then goes on).
    virtual bool ShowCommandMenu(platform::Point screen) = 0;
    // A command of the page's own widgets (the settings item of the menu a
    // desktop without a tray gets); false when it is none of them.
    virtual bool OnPageCommand(uint32_t id) = 0;
};

}  // namespace pemuapp
