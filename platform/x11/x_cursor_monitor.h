// Follows the X server's mouse cursor: its shape through XFixes cursor
// notifications and its position by asking the server. With the X Input 2
// extension it also hears of every pointer motion (raw motion events), so
// that its user need ask for the position only after the pointer moved.
//
// The shape comes as premultiplied A, R, G, B words. Without the XFixes
// extension no shape is known and HasShape() stays false. Belongs to the
// thread that pumps its XDisplay.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/x11/x_display.h"

namespace platform {

struct CursorSprite {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> argb;  // premultiplied, row after row
};

class XCursorMonitor : public XDisplay::EventHandler {
public:
    // `display` must outlive the monitor.
    XCursorMonitor(XDisplay* display, XId root);
    ~XCursorMonitor() override;
    XCursorMonitor(const XCursorMonitor&) = delete;
    XCursorMonitor& operator=(const XCursorMonitor&) = delete;

    // Subscribes to shape changes and reads the current shape. False when
    // the server lacks XFixes (the cursor then can't be drawn).
    bool Init();

    // The current shape; valid until the next event pump.
    bool HasShape() const { return m_shape.width > 0 && m_shape.height > 0; }
    const CursorSprite& Shape() const { return m_shape; }
    // Counts shape changes, so a user can tell the shape changed.
    uint64_t ShapeSerial() const { return m_serial; }

    // Asks the server where the pointer is on the root; false when it is
    // on another screen. Clears Moved().
    bool QueryPosition(int* x, int* y);

    // True when motion events arrive: Moved() then tells whether the pointer
    // moved since the last QueryPosition (a warp by a program is not told).
    bool HearsMotion() const { return m_xiOpcode >= 0 && m_listening; }
    bool Moved() const { return m_moved; }
    // Starts or stops the motion events (while the cursor is not followed,
    // each would only wake the capture thread). On at Init when the server
    // has the extension.
    void ListenForMotion(bool on);

    void HandleXEvent(const _XEvent& event) override;

private:
    void ReadShape();
    void SelectMotion();
    void SelectRawMotion(bool on);

    XDisplay* m_display;
    XId m_root;
    int m_eventBase = -1;
    CursorSprite m_shape;
    uint64_t m_serial = 0;
    int m_xiOpcode = -1;  // X Input's major opcode once motion events are selected
    bool m_listening = false;
    bool m_moved = true;
};

}  // namespace platform
