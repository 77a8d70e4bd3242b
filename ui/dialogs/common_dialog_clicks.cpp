// The common dialog's widget events: hover and leave of the tiles and
// volume buttons, and the click of every control id (common_dispatch.h).
#include "ui/dialogs/common_dialog_window.h"

#include <algorithm>
#include <cstdlib>

#include "app/res/dialog_templates.h"
#include "app/res/translator.h"
#include "platform/controls/control_notices.h"
#include "platform/controls/edit.h"
#include "platform/controls/ip_address_control.h"
#include "platform/controls/list_control.h"
#include "platform/draw/painter.h"
#include "platform/log.h"
#include "platform/socket.h"
#include "platform/window/window_limits.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/common_dialog_placement.h"
#include "ui/dialogs/common_dispatch.h"
#include "ui/dialogs/common_element_builder.h"
#include "ui/dialogs/common_layout_tables.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/dialogs/dialog_types.h"
#include "ui/dialogs/main_window_services.h"
#include "ui/dialogs/page_operations.h"
#include "ui/widgets/gradient_menu.h"
#include "ui/widgets/language_menu_hook.h"
#include "ui/widgets/qk_button.h"
#include "ui/widgets/qk_list_view.h"
#include "ui/widgets/qk_text.h"
#include "ui/widgets/template_controls.h"
#include "ui/widgets/widget_events.h"
#include "ui/widgets/wnd_shadow.h"

namespace ui {
namespace {

using platform::Message;

constexpr uint32_t kPageCaptionId = 30218;

}  // namespace

// --- Widget events ------------------------------------------------------------

void CommonDialogWindow::OnItemClicked(CQKin& widget, uint32_t flags) {
    if (flags == kEventHover || flags == kEventLeave) {
        OnPointerEvent(widget, flags);
        return;
    }
    if (flags == kEventPress || flags == kEventPressLoginKey) {
        return;  // presses that carry no action here
    }
    if (flags == kEventTextClick && widget.ControlId() == kPageCaptionId &&
        m_dialog.Type() == kDlgLookingForReceiver) {
        OnOfferClicked();
        return;
    }
    OnClick(widget);
}

void CommonDialogWindow::OnPointerEvent(CQKin& widget, uint32_t flags) {
    const uint32_t id = widget.ControlId();
    if (id >= 30176 && id <= 30179) {
        if (PageOperations* pages = m_dialog.Environment().pages) {
            pages->OnTileHover(m_dialog, flags, id);
        }
        // The tiles are PNG widgets: the picture they show is their PNG.
        const int picture = flags == kEventHover ? 5204 : 5205;
        if (widget.PngFlag()) {
            widget.ChangePngImage(picture);
        } else {
            widget.LoadBitmapResource(picture);
        }
        if (flags == kEventHover) {
            widget.SetVisibleFlag(true);
        }
        widget.DrawToBackBuffer();
        BlitWidgetRect(widget);
        return;
    }
    if (id == 30186 || id == 30187) {
        if (flags == kEventHover) {
            if (!m_dialog.TurnOffAudio() && !m_volumeDisabled) {
                widget.SetVisibleFlag(true);
            }
        } else {
            BlitWidgetRect(widget);
        }
    }
}

void CommonDialogWindow::OnClick(CQKin& widget) {
    const uint32_t id = widget.ControlId();
    const int type = m_dialog.Type();
    PageOperations* pages = m_dialog.Environment().pages;
    switch (ClassifyClick(id, type)) {
        case ClickAction::kNone:
            break;
        case ClickAction::kCancel:
            EndDialog(kIdCancel);
            break;
        case ClickAction::kCancelResult2:
            m_resultCode = 2;
            EndDialog(kIdCancel);
            break;
        case ClickAction::kCancelThenResult0:
            EndDialog(kIdCancel);
            m_resultCode = 0;
            break;
        case ClickAction::kOk:
            EndDialog(kIdOk);
            break;
        case ClickAction::kOkResult1:
            m_resultCode = 1;
            CloseShadow();
            EndDialog(kIdOk);
            break;
        case ClickAction::kSelectedRowOk:
            SelectedRowOk();
            break;
        case ClickAction::kConfirmPrompt:
            if (!AcceptPromptInput()) {
                break;
            }
            if (type == kDlgLoginCodePrompt || type == kDlgChangePassword) {
                StoreTypedPassword();
            } else if (type == kDlgAudioSettings) {
                if (pages) {
                    pages->ApplyVolumePageSettings(m_dialog);
                }
            } else if (pages) {
                pages->StorePromptInput(m_dialog);
            } else {
                StoreTypedPassword();
            }
            CloseShadow();
            EndDialog(kIdOk);
            break;
        case ClickAction::kRefreshReceivers: {
            if (m_busy) {
                break;
            }
            m_busy = true;
            MainWindowServices* main = m_dialog.Environment().mainWindow;
            if (auto* list = m_controls->Get<platform::ListControl>(kListId)) {
                list->DeleteAllRows();
            }
            if (main) {
                std::vector<DevAnnounce> found;
                main->RunDeviceDiscover(found);
                m_dialog.Receivers().clear();
                for (const DevAnnounce& a : found) {
                    m_dialog.Receivers().push_back(
                        {a.GetName(), platform::FormatIPv4(a.GetIPv4())});
                }
                if (auto* list = m_controls->Get<platform::ListControl>(kListId)) {
                    int row = 0;
                    for (const DiscoveredReceiver& r : m_dialog.Receivers()) {
                        list->InsertRow(row, r.ip);
                        list->SetCell(row, 1, r.name);
                        ++row;
                    }
                    if (row > 0) {
                        list->Select(0);
                    }
                }
            }
            m_busy = false;
            break;
        }
        case ClickAction::kProfileConnect:
            TakeSelectedProfileOk();
            break;
        case ClickAction::kProfileSecurityOk:
            ConfirmProfileKey();
            break;
        case ClickAction::kQuickConnectSave:
            if (!AcceptPromptInput()) {
                break;
            }
            if (type == kDlgQuickConnect) {
                StoreQuickConnect();
            } else if (pages) {
                pages->OnProfileCommand(m_dialog, id);
            }
            EndDialog(kIdOk);
            break;
        case ClickAction::kScanAccessPoints:
            ScanAccessPoints();
            break;
        case ClickAction::kKeyCheck:
            KeyCheckThenOk();
            break;
        case ClickAction::kProfileKey:
        case ClickAction::kProfileCommand:
            if (pages) {
                pages->OnProfileCommand(m_dialog, id);
            }
            break;
        case ClickAction::kManualConnect:
            if (pages) {
                pages->ManualConnectByIp(m_dialog);
            }
            break;
        case ClickAction::kManualAdd:
            ManualAddFromPage();
            break;
        case ClickAction::kMessageCancel:
            CloseShadow();
            EndDialog(kIdCancel);
            break;
        case ClickAction::kApClientApply:
            m_wm->SetOverrideCursor(platform::CursorShape::kWait);
            if (pages) {
                pages->ApplyApClientSettings(m_dialog);
            }
            m_wm->SetOverrideCursor(std::nullopt);
            break;
        case ClickAction::kApClientChoose:
            if (pages) {
                pages->ChooseAccessPoint(m_dialog);
            }
            break;
        case ClickAction::kUpdateDownload:
            EndDialog(m_dialog.UpdateIsNewer() ? kIdOk : kIdCancel);
            break;
        case ClickAction::kDontAskToggle:
            m_dontAsk = !m_dontAsk;
            m_dialog.SetCheckFlag(m_dontAsk ? 1 : 0);
            if (auto* b = dynamic_cast<CQKButton*>(&widget)) {
                b->SetState(m_dontAsk ? 2 : 0);
            }
            break;
        case ClickAction::kChangePassword:
            if (DialogRunner* runner = m_dialog.Environment().runner) {
                CQKCommonDlg prompt(m_dialog.Environment());
                prompt.SetType(kDlgChangePassword);
                prompt.SetReference(m_dialog.Reference());
                prompt.SetLoginCode(m_dialog.LoginCode());
                if (runner->DoModal(prompt) == kIdOk) {
                    m_dialog.SetLoginCode(prompt.LoginCode());
                    DrawElements();  // the note on a missing code comes or goes
                    m_wm->Invalidate(m_window);
                }
            }
            break;
        case ClickAction::kVolumeConfirm:
            if (pages) {
                pages->ApplyVolumePageSettings(m_dialog);
            }
            CloseShadow();
            EndDialog(kIdOk);
            if (pages) {
                pages->OnLanguageSelected(m_dialog, m_dialog.Language());
            }
            break;
        case ClickAction::kLanguageMenu: {
            platform::WindowId menu = LanguageMenuHook::OpenMenu();
            if (menu && m_wm->IsAlive(menu)) {
                m_wm->Post(menu, Message::Close());
            } else {
                RunLanguageMenu();
            }
            break;
        }
        case ClickAction::kLanguageEntry: {
            // The entry's English caption names the language.
            const LayoutElement* record = nullptr;
            for (const LayoutElement& e : LayoutTableOf(kDlgLanguageMenu)) {
                if (e.id == id) {
                    record = &e;
                }
            }
            m_dialog.SetLanguage(record ? record->Text() : widget.Caption());
            EndDialog(kIdOk);
            break;
        }
        case ClickAction::kTroubleshoot:
            StartSelfCheck();
            break;
        case ClickAction::kPageExit:
            if (m_dialog.CloseMinimises()) {
                m_wm->Minimize(m_window);
                break;
            }
            // Like a close request: the creator takes it for "to the tray".
            m_resultCode = 2;
            m_dialog.SetCloseCode(2);
            CloseShadow();
            m_wm->KillTimer(m_window, kTimerDots);
            EndDialog(kIdCancel);
            break;
        case ClickAction::kTileChosen: {
            const size_t index = id - 30176;
            if (index < m_dialog.Receivers().size()) {
                m_dialog.SetSelectedRow(static_cast<int>(index));
                CloseShadow();
                EndDialog(kIdOk);
            }
            break;
        }
        case ClickAction::kVolumeMinimum:
            if (!m_volumeDisabled) {
                m_dialog.SetVolume(0);
                DrawVolumeSlider();
            }
            break;
        case ClickAction::kVolumeMaximum:
            if (!m_volumeDisabled) {
                m_dialog.SetVolume(157);
                DrawVolumeSlider();
            }
            break;
        case ClickAction::kTurnOffAudio:
            if (!m_volumeDisabled) {
                m_dialog.SetTurnOffAudio(!m_dialog.TurnOffAudio());
                if (m_dialog.TurnOffAudio()) {
                    m_dialog.SetVolume(0);
                }
                widget.ChangePicture(m_dialog.TurnOffAudio() ? 5218 : 5217);
                DrawElements();
                m_wm->Invalidate(m_window);
            }
            break;
        case ClickAction::kFrameSync:
            m_dialog.SetTurnOffVsync(!m_dialog.TurnOffVsync());
            // Checked while vertical sync is on.
            widget.ChangePicture(m_dialog.TurnOffVsync() ? 5217 : 5218);
            DrawElements();
            m_wm->Invalidate(m_window);
            break;
        case ClickAction::kSetPasswordEnter:
            if (!AcceptPromptInput()) {
                break;
            }
            StoreTypedPassword();
            EndDialog(kIdOk);
            break;
        case ClickAction::kMinimise:
            m_wm->Minimize(m_window);
            break;
    }
}

void CommonDialogWindow::ManualAddFromPage() {
    PageOperations* pages = m_dialog.Environment().pages;
    // The address page runs a loop of its own: a second request meanwhile
    // (the button again, or the menu's command) opens no second one.
    if (!pages || m_manualAddRunning) {
        return;
    }
    m_manualAddRunning = true;
    const bool added = pages->ManualConnectByIp(m_dialog);
    m_manualAddRunning = false;
    // The looking-for-receiver page ends with a receiver it logged in to by
    // address: the receiver is chosen.
    if (added && m_dialog.Type() == kDlgLookingForReceiver && !m_ended &&
        !m_dialog.Receivers().empty()) {
        m_dialog.SetSelectedRow(static_cast<int>(m_dialog.Receivers().size()) - 1);
        CloseShadow();
        EndDialog(kIdOk);
    }
}

void CommonDialogWindow::ChooseReceiver(int row) {
    m_dialog.SetListOnly(true);
    m_dialog.SetSelectedRow(row);
    CloseShadow();
    EndDialog(kIdOk);
}

void CommonDialogWindow::OfferFoundReceivers() {
    auto* caption = dynamic_cast<CQKText*>(FindWidget(kPageCaptionId));
    if (!caption || m_ended) {
        return;
    }
    const std::vector<DiscoveredReceiver>& found = m_dialog.Receivers();
    if (found.empty()) {
        if (m_captionBeforeOffer) {
            caption->SetCaption(*m_captionBeforeOffer);
            m_captionBeforeOffer.reset();
        }
        caption->SetClickable(false);
    } else {
        std::string names;
        for (size_t i = 0; i < found.size() && i < kMaxOfferedReceivers; ++i) {
            names += (i ? ", " : "") + (found[i].name.empty() ? found[i].ip : found[i].name);
        }
        if (!m_captionBeforeOffer) {
            m_captionBeforeOffer = caption->Caption();
        }
        caption->SetCaption(FillFirstPlaceholder(
            appres::Translator::Translate(std::string_view("%s found: click here to connect")),
            names));
        caption->SetClickable(true);
        platform::Log(platform::LogLevel::kInfo, "dialog", "search page: offers %zu receivers",
                      found.size());
    }
    DrawElements();
    m_wm->Invalidate(m_window);
}

void CommonDialogWindow::OnOfferClicked() {
    const std::vector<DiscoveredReceiver>& found = m_dialog.Receivers();
    auto* caption = dynamic_cast<CQKText*>(FindWidget(kPageCaptionId));
    if (!caption || !caption->Clickable() || found.empty() || m_ended) {
        return;
    }
    if (found.size() == 1) {
        ChooseReceiver(0);
        return;
    }
    // Several: the user picks one from a menu under the caption; the choice
    // comes back as a command.
    std::vector<MenuItem> items;
    for (size_t i = 0; i < found.size() && i < kMaxOfferedReceivers; ++i) {
        MenuItem item;
        item.id = kCommandOfferedReceiver + static_cast<uint32_t>(i);
        item.text = (found[i].name.empty() ? found[i].ip : found[i].name + "  " + found[i].ip);
        items.push_back(std::move(item));
    }
    const platform::Rect r = caption->GetRect();
    const std::optional<platform::Point> at =
        m_wm->ClientToScreen(m_window, {r.left, r.top + caption->TextSize() + 6});
    CGradientMenu menu{MenuModel(std::move(items))};
    menu.TrackPopupMenu(m_window, at.value_or(platform::Point{}), std::nullopt, 0);
}

void CommonDialogWindow::ShowWorkInProgress(const std::optional<std::string>& text) {
    if (!m_wm) {
        return;
    }
    m_wm->SetOverrideCursor(text ? std::optional(platform::CursorShape::kWait) : std::nullopt);
    CQKin* caption = FindWidget(kPageCaptionId);
    if (!caption) {
        return;
    }
    if (text) {
        if (!m_captionBeforeWork) {
            m_captionBeforeWork = caption->Caption();
        }
        caption->SetCaption(*text);
    } else if (m_captionBeforeWork) {
        caption->SetCaption(*m_captionBeforeWork);
        m_captionBeforeWork.reset();
    }
    DrawElements();
    m_wm->Invalidate(m_window);
}

bool CommonDialogWindow::ScanAccessPoints() {
    if (m_busy) {
        return false;
    }
    m_busy = true;
    auto* list = m_controls ? m_controls->Get<platform::ListControl>(kListId) : nullptr;
    const bool done = m_scan.Run(m_dialog, m_dialog.Environment().wifi, list, m_window);
    m_busy = false;
    return done;
}

void CommonDialogWindow::RunLanguageMenu() {
    DialogRunner* runner = m_dialog.Environment().runner;
    if (!runner) {
        return;
    }
    CQKCommonDlg menu(m_dialog.Environment());
    menu.SetType(kDlgLanguageMenu);
    menu.SetLanguage(m_dialog.Language());
    menu.SetReference(m_window);
    const platform::WindowId caller = m_window;
    platform::WindowManager* wm = m_wm;
    // A nested loop: no window is disabled, and a press anywhere closes it.
    if (runner->DoModal(menu) == kIdOk) {
        m_dialog.SetLanguage(menu.Language());
        // Only a caller still alive hears of the choice.
        if (wm->IsAlive(caller)) {
            wm->PostCommand(caller, kCommandLanguageChosen);
        }
    }
}

void CommonDialogWindow::StartSelfCheck() {
    PageOperations* pages = m_dialog.Environment().pages;
    DialogRunner* runner = m_dialog.Environment().runner;
    // One check at a time per page; the next one starts once its result
    // came. A check whose box the user closed is waited for again, its box
    // shown again: its result is this request's.
    if (!pages || (m_checkRunning && !(m_checkAbandoned && runner))) {
        return;
    }
    if (!m_checkRunning) {
        m_checkRunning = true;
        platform::WindowManager* wm = m_wm;
        const platform::WindowId window = m_window;
        pages->StartNetworkCheck([wm, window](int result) {
            // 0 passed; 1 no valid address; 2 no answer.
            const int code = result == 0 ? 0 : (result == -1 ? 1 : 2);
            wm->PostCommand(window, kCommandCheckResult, code);
        });
    }
    m_checkAbandoned = false;
    if (!runner) {
        return;
    }
    // The "checking" box has no button: the result closes it, found by the
    // id it was given (its title is the page's own).
    CQKCommonDlg box(m_dialog.Environment());
    box.SetType(kDlgBusyBox);
    box.SetMessageText("Network connection checking...");
    box.SetReference(m_window);
    m_checkBox = &box;
    runner->DoModal(box);
    m_checkBox = nullptr;
    // Closed by the user (Escape, its close) before the result came: the
    // user no longer waits for it, and it shows nothing.
    m_checkAbandoned = m_checkRunning;
}

int CommonDialogWindow::VolumeValue() const {
    return m_dialog.Volume();
}

void CommonDialogWindow::SetVolumeValue(int value) {
    m_dialog.SetVolume(value);
}

void CommonDialogWindow::DrawVolumeSlider() {
    DrawElements();
    for (uint32_t id : {30193u, 30194u, 30195u}) {
        if (CQKin* w = FindWidget(id)) {
            BlitWidgetRect(*w);
        }
    }
}

}  // namespace ui
