// The common dialog's keyboard: Enter and Escape by dialog type, Tab and
// Shift+Tab through the controls in layout order (key_stops.h), Space on the
// skinned button that has the keyboard, the arrows on the volume knob, and
// the first text box focused (its text selected) as the dialog shows.
#include <arpa/inet.h>

#include <algorithm>
#include <limits>

#include "platform/controls/edit.h"
#include "platform/controls/ip_address_control.h"
#include "platform/controls/list_control.h"
#include "platform/draw/painter.h"
#include "platform/socket.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/common_dialog_window.h"
#include "ui/dialogs/common_dispatch.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_types.h"
#include "ui/dialogs/key_stops.h"
#include "ui/dialogs/page_operations.h"
#include "ui/widgets/qk_list_view.h"

namespace ui {

using platform::Message;
using platform::MessageKind;
using platform::Rect;

namespace {

// The search page's close button, which Escape presses.
constexpr uint32_t kPageExitId = 30129;
// How far an arrow key moves the volume knob: a tenth of its way.
constexpr int kVolumeStep = 14;
// The mark around the skinned control that has the keyboard.
constexpr uint32_t kKeyFocusColour = 0xFF2F7FD6u;

bool IsTextBox(const platform::Control& c) {
    return c.Kind() == platform::ControlKind::kEdit ||
           c.Kind() == platform::ControlKind::kIpAddress;
}

}  // namespace

std::vector<KeyStop> CommonDialogWindow::KeyStops() const {
    std::vector<KeyStop> stops;
    if (!m_wm) {
        return stops;
    }
    for (platform::WindowId child : m_wm->Children(m_window)) {
        if (!m_wm->IsVisible(child) || !m_wm->IsEnabled(child)) {
            continue;
        }
        if (const platform::Control* c = m_controls ? m_controls->FindByWindow(child) : nullptr) {
            if (c->Kind() != platform::ControlKind::kStatic) {
                stops.push_back(
                    {KeyStop::Kind::kControl, c->Id(), c->BoundsInTopLevel(), IsTextBox(*c)});
            }
        } else if (const CQKin* w = CQKin::FromWindow(child)) {
            if (w->ClassNameText() == "CQKButton" && w->VisibleFlag() &&
                IsKeyStopWidget(w->ControlId())) {
                stops.push_back({KeyStop::Kind::kWidget, w->ControlId(), w->GetRect(), false});
            }
        }
    }
    return InLayoutOrder(std::move(stops));
}

std::optional<size_t> CommonDialogWindow::CurrentKeyStop(const std::vector<KeyStop>& stops) const {
    const platform::WindowId focus = m_wm ? m_wm->Focus() : platform::WindowId{};
    const platform::Control* focused =
        focus && m_controls ? m_controls->FindByWindow(focus) : nullptr;
    for (size_t i = 0; i < stops.size(); ++i) {
        const KeyStop& s = stops[i];
        if (s.kind == KeyStop::Kind::kControl ? focused && focused->Id() == s.id
                                              : m_keyWidget == s.id) {
            return i;
        }
    }
    return std::nullopt;
}

uint32_t CommonDialogWindow::KeyboardStopId() const {
    const std::vector<KeyStop> stops = KeyStops();
    const std::optional<size_t> at = CurrentKeyStop(stops);
    return at ? stops[*at].id : 0;
}

void CommonDialogWindow::FocusKeyStop(const KeyStop& stop) {
    const uint32_t before = m_keyWidget;
    if (stop.kind == KeyStop::Kind::kControl) {
        m_keyWidget = 0;
        if (platform::Control* c = FindControl(stop.id)) {
            c->SetFocus();
            // A text box entered from the keyboard has its text selected:
            // what is typed replaces it.
            if (auto* edit = dynamic_cast<platform::Edit*>(c)) {
                edit->SetSelection(0, std::numeric_limits<size_t>::max());
            } else if (auto* address = dynamic_cast<platform::IpAddressControl*>(c)) {
                address->SelectField(0);
            }
        }
    } else {
        // The dialog keeps the keys; the widget shows the mark.
        m_keyWidget = stop.id;
        m_wm->SetFocus(m_window);
    }
    if (before != m_keyWidget) {
        DrawElements();
        m_wm->Invalidate(m_window);
    }
}

void CommonDialogWindow::MoveKeyFocus(bool backward) {
    const std::vector<KeyStop> stops = KeyStops();
    if (const std::optional<size_t> next =
            NextKeyStop(stops.size(), CurrentKeyStop(stops), backward)) {
        FocusKeyStop(stops[*next]);
    }
}

bool CommonDialogWindow::FocusFirstTextBox() {
    const std::vector<KeyStop> stops = KeyStops();
    if (const std::optional<size_t> at = CurrentKeyStop(stops); at && stops[*at].textBox) {
        return true;  // the user is in a text box already
    }
    for (const KeyStop& s : stops) {
        if (s.textBox) {
            FocusKeyStop(s);
            return true;
        }
    }
    return false;
}

void CommonDialogWindow::DropKeyWidget() {
    if (m_keyWidget != 0) {
        m_keyWidget = 0;
        DrawElements();
        m_wm->Invalidate(m_window);
    }
}

bool CommonDialogWindow::PressFocusedWidget() {
    CQKin* widget = m_keyWidget != 0 ? FindWidget(m_keyWidget) : nullptr;
    if (!widget || m_keyWidget == kVolumeKnobId) {
        return false;
    }
    OnClick(*widget);
    return true;
}

void CommonDialogWindow::StepVolume(int direction) {
    SetVolumeValue(std::clamp(VolumeValue() + direction * kVolumeStep, 0, 138));
    DrawVolumeSlider();
    DrawElements();
    m_wm->Invalidate(m_window);
}

void CommonDialogWindow::DrawKeyFocusMark() {
    CQKin* widget = m_keyWidget != 0 ? FindWidget(m_keyWidget) : nullptr;
    if (!widget || !widget->VisibleFlag() || !m_back) {
        return;
    }
    const Rect r = widget->GetRect();
    const Rect mark{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
    platform::Painter(*m_back).FrameRect(mark.Intersect(m_back->Bounds()),
                                         platform::Argb(kKeyFocusColour), 1);
}

bool CommonDialogWindow::OnKeyDown(const Message& msg) {
    const int type = m_dialog.Type();
    if ((msg.modifiers & platform::kModAlt) != 0 || msg.key == platform::Key::kAlt) {
        if (msg.key != platform::Key::kAlt) {
            EndDialog(kIdCancel);
            return true;
        }
        if (type == kDlgLanguageMenu) {
            EndDialog(kIdCancel);
            return true;
        }
        return false;
    }
    switch (msg.key) {
        case platform::Key::kTab:
            MoveKeyFocus((msg.modifiers & platform::kModShift) != 0);
            return true;
        case platform::Key::kReturn:
            OnEnter();
            return true;
        case platform::Key::kEscape:
            if (type == kDlgLookingForReceiver) {
                // The page has no Cancel of its own: Escape is its close button.
                if (CQKin* exit = FindWidget(kPageExitId)) {
                    OnClick(*exit);
                }
            } else {
                EndDialog(kIdCancel);
            }
            return true;
        case platform::Key::kSpace:
            return PressFocusedWidget();
        case platform::Key::kLeft:
        case platform::Key::kRight:
            if (m_keyWidget == kVolumeKnobId) {
                StepVolume(msg.key == platform::Key::kRight ? 1 : -1);
                return true;
            }
            return false;
        case platform::Key::kUp:
        case platform::Key::kDown:
            if (m_keyWidget == kVolumeKnobId) {
                StepVolume(msg.key == platform::Key::kUp ? 1 : -1);
                return true;
            }
            if (type == kDlgDeviceList) {
                for (const WidgetPtr<>& w : m_widgets) {
                    if (w->ClassNameText() == "CQKListView") {
                        auto* list = static_cast<CQKListView*>(w.get());
                        if (msg.key == platform::Key::kUp) {
                            list->SelectPrevious();
                        } else {
                            list->SelectNext();
                        }
                    }
                }
                m_wm->Invalidate(m_window);
                return true;
            }
            return false;
        default:
            return false;
    }
}

void CommonDialogWindow::OnEnter() {
    // Pages whose Enter would cancel what the user entered press their
    // default button instead, as a click would.
    if (const uint32_t id = DefaultButtonOf(m_dialog.Type())) {
        if (CQKin* button = FindWidget(id)) {
            OnClick(*button);
        }
        return;
    }
    switch (ClassifyEnter(m_dialog.Type())) {
        case EnterAction::kSelectedRowOk: {
            auto* list = m_controls ? m_controls->Get<platform::ListControl>(kListId) : nullptr;
            m_dialog.SetSelectedRow(list ? list->Selected() : -1);
            EndDialog(kIdOk);
            break;
        }
        case EnterAction::kKeyCheck:
            KeyCheckThenOk();
            break;
        case EnterAction::kStorePasswordOk:
            StoreTypedPassword();
            EndDialog(kIdOk);
            break;
        case EnterAction::kStorePasswordCloseShadowOk:
            if (!AcceptPromptInput()) {
                break;
            }
            StoreTypedPassword();
            CloseShadow();
            EndDialog(kIdOk);
            break;
        case EnterAction::kStoreAddressOk:
            if (!AcceptPromptInput()) {
                break;
            }
            if (PageOperations* pages = m_dialog.Environment().pages) {
                pages->StorePromptInput(m_dialog);
            } else {
                m_dialog.SetIpText(ControlText(1005).substr(0, 31));
            }
            CloseShadow();
            EndDialog(kIdOk);
            break;
        case EnterAction::kProfileKeyOk:
            ConfirmProfileKey();
            break;
        case EnterAction::kProfileOk:
            TakeSelectedProfileOk();
            break;
        case EnterAction::kQuickConnectOk:
            StoreQuickConnect();
            EndDialog(kIdOk);
            break;
        case EnterAction::kOk:
            EndDialog(kIdOk);
            break;
        case EnterAction::kSwallow:
            break;
        case EnterAction::kResult1Cancel:
            m_resultCode = 1;
            EndDialog(kIdCancel);
            break;
    }
}

void CommonDialogWindow::KeyCheckThenOk() {
    const std::string key = ControlText(1012);
    switch (CheckSecurityKey(key, ControlText(1013))) {
        case KeyCheck::kAccepted:
            m_dialog.SetEnteredKey(key);
            EndDialog(kIdOk);
            break;
        case KeyCheck::kNotIdentical:
            ShowBox(kDlgMessageBox, LoadTranslatedString(65292), LoadTranslatedString(65340));
            break;
        case KeyCheck::kBadLength:
            Beep();
            break;
    }
}

void CommonDialogWindow::ConfirmProfileKey() {
    // The profile security page's key and confirmation (1005, 1010) only
    // have to agree: a profile may keep any key, an empty one included. Keys
    // that differ are said to, as on the network security page.
    const std::string key = ControlText(1005);
    if (key != ControlText(1010)) {
        ShowBox(kDlgMessageBox, LoadTranslatedString(65292), LoadTranslatedString(65340));
        return;
    }
    m_dialog.CurrentProfile().key = key;
    EndDialog(kIdOk);
}

void CommonDialogWindow::StoreTypedPassword() {
    m_dialog.SetLoginCode(ControlText(1005));
    m_dialog.SetEnteredText(ControlText(1005));
}

void CommonDialogWindow::StoreQuickConnect() {
    if (auto* ip = m_controls ? m_controls->Get<platform::IpAddressControl>(1021) : nullptr) {
        const uint32_t a = htonl(ip->Address());
        m_dialog.CurrentProfile().serverIp = platform::FormatIPv4(a);
        m_dialog.SetIpv4(a);
    }
    m_dialog.CurrentProfile().ssid = ControlText(1005);
    m_dialog.CurrentProfile().userName = ControlText(1010);
}

}  // namespace ui
