// The main window's keyboard: seen before the focused window gets a key.
#include "app/mainwnd/main_dlg.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

// The device name a receiver takes: 16 characters (of the 32 read).
constexpr size_t kDeviceNameReadChars = 32;
constexpr size_t kDeviceNameChars = 16;

}  // namespace

std::string FirstCharacters(const std::string& text, size_t count) {
    size_t end = 0;
    for (size_t chars = 0; end < text.size() && chars < count; ++chars) {
        ++end;
        // Continuation bytes belong to the character before them.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return text.substr(0, end);
}

void CQKinMainDlg::CommitDeviceName() {
    const std::string name = FirstCharacters(
        FirstCharacters(m_parts.DeviceNameEditText(), kDeviceNameReadChars), kDeviceNameChars);
    m_parts.SetDeviceNameEditText(name);
    if (m_parts.IsDeviceNameEditVisible()) {
        m_parts.SetDeviceName(name);
        m_parts.HideDeviceNameEdit();
    }
}

bool CQKinMainDlg::PreTranslate(platform::WindowId self, const platform::Message& msg) {
    using platform::Key;
    // The second press of a quick pair comes as a double click: it is a
    // press all the same.
    const bool press = msg.kind == platform::MessageKind::kButtonDown ||
                       msg.kind == platform::MessageKind::kDoubleClick;
    if (press && m_parts.IsDeviceNameEditVisible() &&
        msg.target != m_parts.DeviceNameEditWindow()) {
        // A click anywhere else leaves the name as it was (only Enter
        // renames the receiver); the click then goes on.
        m_parts.CancelDeviceNameEdit();
        m_wm.Invalidate(Window());
    }
    if (press && msg.button == platform::MouseButton::kRight && !Exiting()) {
        // A right click anywhere on the window: the command menu.
        const std::optional<platform::Point> screen = m_wm.ClientToScreen(msg.target, msg.point);
        if (screen && m_parts.ShowCommandMenu(*screen)) {
            return true;
        }
    }
    if (msg.kind != platform::MessageKind::kKeyDown) {
        return ui::CTrayDialog::PreTranslate(self, msg);
    }
    switch (msg.key) {
        case Key::kReturn:
            CommitDeviceName();
            m_wm.Invalidate(Window());
            return true;
        case Key::kSpace:
            // No button is pressed by Space (typed text comes as kChar).
            return true;
        case Key::kEscape:
            // Never the dialog's cancel: Esc does not end the main window.
            if (m_parts.IsDeviceNameEditVisible()) {
                m_parts.CancelDeviceNameEdit();
            } else if (m_search.ListPage()) {
                m_search.SetListPage(false);
            }
            m_wm.Invalidate(Window());
            return true;
        case Key::kUp:
        case Key::kDown:
            m_parts.ScrollReceiverList(msg.key == Key::kUp ? -1 : 1);
            m_wm.Invalidate(Window());
            break;
        case Key::kF5:
            m_features->RefreshSenderStatus();
            break;
        default:
            break;
    }
    return ui::CTrayDialog::PreTranslate(self, msg);
}

}  // namespace pemuapp
