// What the main page's widgets do: DoEvent and the actions behind it (the
// position tiles, the receiver list, the settings panel, minimise and exit),
// and the confirmation before a projecting sender is left.
#include <arpa/inet.h>

#include <algorithm>

#include "app/features/command_menu.h"
#include "app/features/main_window_features.h"
#include "app/mainwnd/main_dlg.h"
#include "app/mainwnd/main_window.h"
#include "app/receiver/address_text.h"
#include "app/receiver/ncc_control.h"
#include "app/res/translator.h"
#include "platform/adapters.h"
#include "platform/audio/audio_endpoint.h"
#include "platform/controls/control_set.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/widgets/qk_list_view.h"
#include "ui/widgets/qk_text.h"
#include "ui/widgets/widget_events.h"
#include "vrxclientsdk/VRPClient/Logger.h"
#include "vrxclientsdk/VRXClient/capture/FrameBufferBase.h"

namespace pemuapp {
namespace {

constexpr uint32_t kBlankDeviceNameText = 30207;
// Where the settings button's menu opens: under the button.
constexpr int kSettingsMenuX = 439, kSettingsMenuY = 26;

Logger* LogOf(CQKinMainDlg* engine) {
    return engine ? engine->AppLog() : nullptr;
}

}  // namespace

bool MainWindow::IsBusy() const {
    if (!m_engine->Session().Ready()) {
        return true;
    }
    CQKVRXClientEx* client = m_engine->Client();
    return client && client->IsBusy();
}

std::vector<uint32_t> MainWindow::OwnAddresses() const {
    if (m_hooks.ownAddresses) {
        return m_hooks.ownAddresses();
    }
    std::vector<uint32_t> own;
    std::vector<platform::AdapterAddress> adapters;
    if (platform::GetAdapterAddresses(&adapters)) {
        for (const platform::AdapterAddress& a : adapters) {
            own.push_back(a.address.s_addr);
        }
    }
    return own;
}

bool MainWindow::IsOwnAddress(uint32_t address) const {
    const std::vector<uint32_t> own = OwnAddresses();
    return std::find(own.begin(), own.end(), address) != own.end();
}

bool MainWindow::RefreshConference() {
    // The features' request, on this thread; the tiles take its answer.
    if (!m_features->Conference().Refresh(OwnAddresses())) {
        return false;
    }
    TakeConferencePositions();
    return true;
}

void MainWindow::MarkOwnRecords() {
    // The own tile shows what the session does, not what the receiver last
    // reported (which lags a start or a stop by a refresh).
    m_ownIndex = pemuapp::MarkOwnRecords(m_positions, OwnAddresses(),
                                         ShowsScreen(m_engine->Session().State()));
}

int MainWindow::SendNcc(const PositionRecord& record) {
    CQKVRXClientEx* client = m_engine->Client();
    if (!client) {
        return -1;
    }
    NccEntry entry;
    entry.name = record.displayName;
    entry.id = ntohl(record.address);
    entry.kind = record.state;
    entry.flag = record.position;
    entry.access = record.lockText;
    std::vector<uint8_t> bytes;
    BuildNccRequest(entry, &bytes);
    std::string reply;
    return client->ForwardMessageText(kNccControlMessage, std::string(bytes.begin(), bytes.end()),
                                      &reply);
}

bool MainWindow::BeginSenderStatus() {
    if (m_listChoice || m_tileLock) {
        return false;
    }
    Logger* log = LogOf(m_engine);
    QK_LOG(log, LOG_DEBUG, "RefreshSenderStatus start");
    if (platform::Control* edit = DeviceNameEdit(); edit && edit->IsVisible()) {
        edit->Show(false);
        m_wm.SetFocus({});
    }
    QK_LOG(log, LOG_DEBUG, "RefreshSenderStatus GetConferenceInfo");
    return true;
}

void MainWindow::EndSenderStatus(bool read) {
    if (read) {
        TakeConferencePositions();
    }
    AdjustHeightAndTiles();
    RefreshPage();
    m_wm.Invalidate(Window());
    QK_LOG(LogOf(m_engine), LOG_DEBUG, "RefreshSenderStatus end");
}

void MainWindow::DoEvent(ui::CQKin& widget, uint32_t flags) {
    const uint32_t id = widget.ControlId();
    if (flags == ui::kEventTextClick) {
        if (platform::Control* edit = DeviceNameEdit()) {
            edit->Show(true);
            edit->SetFocus();
        }
        return;
    }
    if (flags == ui::kEventHover || flags == ui::kEventLeave) {
        if (id >= kTileButtonFirst && id < kTileButtonFirst + kTileCount) {
            if (Connected()) {
                SetTileNameText(flags, id + 18);
                UpdateTileButtons(id, flags);
                RefreshPage();
                m_wm.Invalidate(Window());
            }
            return;
        }
        if (id == kBlankDeviceNameText) {
            if (auto* text = dynamic_cast<ui::CQKText*>(&widget)) {
                text->SetTextColour(
                    platform::ColorRef(flags == ui::kEventHover ? 0xBC6B1A : 0x7A7A7A));
            }
            RefreshPage();
            m_wm.Invalidate(Window());
            return;
        }
        if (id == kSettingsButtonId || id == kMediaButtonId) {
            return;
        }
    }
    switch (id) {
        case kExitButtonId:
            // To the tray when one shows the icon, else minimised; ending the
            // program is the menu's Exit.
            m_engine->HideToTrayOrMinimize();
            break;
        case kSettingsButtonId:
            OnSettingsButton();
            break;
        case kMediaButtonId:
            OnMediaButton();
            break;
        case kDeviceListButtonId:
            OnDeviceListButton();
            break;
        case kListViewId:
            if (m_listView && m_listView->Selection() >= 0) {
                m_listChoice = true;
                OnReceiverListSelect();
                if (m_receivers.size() < 2) {
                    m_severalReceivers = false;
                }
                m_listChoice = false;
            }
            return;  // the choice redraws itself (and a failed login does not)
        case kMinButtonId:
            m_wm.Minimize(Window());
            break;
        default:
            if (id >= kTileButtonFirst && id < kTileButtonFirst + kTileCount) {
                OnTileClick(static_cast<int>(id - kTileButtonFirst));
            }
            break;
    }
    RefreshPage();
}

void MainWindow::OnTileClick(int tile) {
    if (tile < 0 || tile >= kTileCount) {
        return;
    }
    m_currentTile = tile;
    if (m_tileLocks[tile] || !Connected() || m_listShown || IsBusy() || m_refusal) {
        return;
    }
    Logger* log = LogOf(m_engine);
    m_tileLock = true;
    m_tileLocks[tile] = true;
    m_wm.SetOverrideCursor(platform::CursorShape::kWait);
    auto release = [this, tile] {
        m_tileLock = false;
        m_tileLocks[tile] = false;
        m_wm.SetOverrideCursor(std::nullopt);
    };
    if (m_positions.empty()) {
        release();  // nothing to act on: the tile stays usable
        return;
    }
    const size_t n = static_cast<size_t>(tile);
    if (n < m_positions.size() && IsOwnAddress(m_positions[n].address)) {
        m_ownEntry = true;
        // Whether this PC projects is the session's to say.
        if (!ShowsScreen(m_engine->Session().State())) {
            m_moderatedTile = tile;
            m_tileStart = true;
            // The order the window keeps: the conference read again and the
            // tiles with it, then the projection (which shares the USB
            // devices before its start).
            if (RefreshConference()) {
                AdjustHeightAndTiles();
            }
            m_engine->Session().Presentation(128);
            if (m_ownIndex >= 0 && static_cast<size_t>(m_ownIndex) < m_positions.size()) {
                m_positions[m_ownIndex].state = kPositionProjecting;
            } else if (n < m_positions.size()) {
                m_positions[n].state = kPositionProjecting;
            }
        } else {
            m_tileStart = false;
            if (m_moderatedTile == tile) {
                m_moderatedTile = -1;
            }
            m_ownEntry = false;
            m_engine->Session().StopProjection();
            const size_t own = m_ownIndex >= 0 ? static_cast<size_t>(m_ownIndex) : n;
            if (own < m_positions.size()) {
                m_positions[own].state = kPositionIdle;
            }
        }
        UpdateTileButtons(kTileButtonFirst + tile, ui::kEventLeave);
        RefreshPage();
        m_wm.Invalidate(Window());
    } else {
        if (n >= m_positions.size()) {
            QK_LOG(log, LOG_DEBUG, "size less than index");
            release();
            return;
        }
        std::string lockText;
        if (!m_positions[n].lockText.empty()) {
            // The position's code, asked in the code-entry box.
            ui::CQKCommonDlg box(m_engine->DialogEnv());
            box.SetType(ui::kDlgLoginCodePrompt);
            box.SetReference(Window());
            if (m_engine->DialogEnv().runner->DoModal(box) != ui::kIdOk) {
                release();
                return;
            }
            lockText = box.EnteredText();
        }
        m_ownEntry = false;
        PositionRecord& record = m_positions[n];
        if (record.state == kPositionIdle || record.state == kPositionModerated) {
            QK_LOG(log, LOG_DEBUG, "Start ZAMP Function");
            const ReceiverSession::Action action(m_engine->Session());
            m_moderatedTile = tile;
            record.state = kPositionProjecting;
            record.position = 128;
            record.lockText = lockText;
            SendNcc(record);
            RefreshTiles(static_cast<int>(kTileButtonFirst + tile));
            UpdateTileButtons(kTileButtonFirst + tile, ui::kEventLeave);
            m_wm.Invalidate(Window());
            QK_LOG(log, LOG_DEBUG, "Start ZAMP Function:___[END]");
        } else if (record.state == kPositionProjecting) {
            const ReceiverSession::Action action(m_engine->Session());
            m_tileStart = false;
            if (m_moderatedTile == tile) {
                m_moderatedTile = -1;
            }
            QK_LOG(log, LOG_DEBUG, "Stop ZAMP Function");
            record.state = kPositionIdle;
            record.position = 128;
            record.lockText = lockText;
            SendNcc(record);
            QK_LOG(log, LOG_DEBUG, "Stop ZAMP Function:____END");
            RefreshTiles(static_cast<int>(kTileButtonFirst + tile));
            UpdateTileButtons(kTileButtonFirst + tile, ui::kEventLeave);
            m_wm.Invalidate(Window());
        }
    }
    m_features->RefreshSenderStatus();
    release();
}

void MainWindow::ShowListPanel(bool shown) {
    m_listShown = shown;
    m_refusal = shown;
    // While the list is open its own search (every 5 s) fills it and the
    // main page's search rests; a choice or a close ends that.
    if (m_engine) {
        m_engine->Search().SetListPage(shown);
    }
    if (m_listView) {
        m_listView->SetSelection(-1);
    }
    if (!shown && m_panelHeight > 0) {
        // A panel made taller or lower gives the page back its own height.
        m_panelHeight = 0;
        if (m_listView) {
            m_listView->SetShownRows(ui::CQKListView::kShownRows);
        }
        SetMainWindowHeight(m_fourTiles);
    }
}

void MainWindow::OnDeviceListButton() {
    if (!m_listShown) {
        ShowListPanel(true);
        ShowTileWidgets(true);
        RefreshPage();
        FillReceiverList(m_receivers);
        m_wm.Invalidate(Window());
        m_engine->Search().StartDiscoveryThread(true);
    } else {
        m_wm.KillTimer(Window(), kTimerListPage);
        ShowListPanel(false);
        ShowTileWidgets(false);
        m_severalReceivers = m_receivers.size() > 1;
        RefreshPage();
        m_wm.Invalidate(Window());
    }
}

void MainWindow::OnReceiverListSelect() {
    const int row = m_listView ? m_listView->Selection() : -1;
    ShowListPanel(false);
    ShowTileWidgets(false);
    if (!m_listView) {
        return;
    }
    ui::CQKin* text = FindWidget(kDeviceNameTextId);
    const std::string current = text ? text->Caption() : std::string();
    // The list leaves out the receiver in use: find the chosen row's receiver.
    std::vector<const ReceiverRow*> shown;
    for (const ReceiverRow& r : m_receivers) {
        if (current.empty() || r.name != current) {
            shown.push_back(&r);
        }
    }
    if (row < 0 || static_cast<size_t>(row) >= shown.size()) {
        return;
    }
    const ReceiverRow chosen = *shown[row];
    if (chosen.name == current) {
        RefreshPage();
        return;
    }
    if (!m_engine->Session().LoginToReceiver(chosen.address)) {
        return;  // the previous receiver stays current; nothing is redrawn
    }
    m_wm.SetOverrideCursor(platform::CursorShape::kWait);
    RefreshConference();
    ShowReceiverName(m_engine->Client() ? m_engine->Client()->receiverName : chosen.name);
    AdjustHeightAndTiles();
    m_wm.SetOverrideCursor(std::nullopt);
    RefreshPage();
    m_wm.Invalidate(Window());
}

void MainWindow::OnSettingsButton() {
    if (!m_engine->InTray()) {
        // No tray holds the icon, so no tray menu can be opened: the
        // settings button offers its commands (Exit among them), after
        // the settings panel itself.
        const std::optional<platform::Point> at =
            m_wm.ClientToScreen(Window(), {kSettingsMenuX, kSettingsMenuY});
        std::vector<ui::MenuItem> extra(2);
        extra[0].id = kSettingsButtonId;
        extra[0].text = TranslateText("Settings");
        extra[1].separator = true;
        extra[1].id = 2024;
        m_engine->ShowTrayMenuAt(at.value_or(platform::Point{0, 0}), std::move(extra));
        return;
    }
    OnSettingsPanel();
}

bool MainWindow::OnPageCommand(uint32_t id) {
    // The settings item of the menu a tray-less desktop gets.
    if (id == kSettingsButtonId) {
        OnSettingsPanel();
        return true;
    }
    // The tray's "Change password" while the settings panel is open: the
    // panel, which has its own password button and says whether a code is
    // set, comes forward instead of a second box over it.
    if (id == kCmdChangeLoginCode && m_settingsPanel && m_settingsPanel->Window()) {
        QK_LOG(LogOf(m_engine), LOG_DEBUG, "change password: the settings panel comes forward");
        m_wm.Raise(m_settingsPanel->Window());
        m_wm.SetFocus(m_settingsPanel->Window());
        return true;
    }
    return false;
}

bool MainWindow::ShowCommandMenu(platform::Point screen) {
    // The commands with their check marks, then the tray menu's own, so that
    // a desktop without a tray reaches them too.
    std::vector<ui::MenuItem> items = CommandMenuItems(
        m_features->Commands(), m_features->Usb().Enabled(),
        [](uint32_t id) { return appres::Translator::LoadString(id); },
        [this](std::string_view english) { return TranslateText(english); });
    ui::MenuItem separator;
    separator.separator = true;
    separator.id = 2024;
    items.push_back(separator);
    m_engine->ShowTrayMenuAt(screen, std::move(items));
    return true;
}

void MainWindow::OnSettingsPanel() {
    Logger* log = LogOf(m_engine);
    QK_LOG(log, LOG_DEBUG, "IDC_QKINMAIN_CONNECT_TO_TV_SETTING_BUTTON");
    m_refusal = true;
    RefreshPage();
    // What the panel shows is read now, from the settings as they are (the
    // first-start box and the login-code page may have changed them since
    // the window was built); only what the user changes is written back.
    SenderSettings& settings = m_engine->MutableSettings();
    const std::string shownCode = settings.loginCode;
    const int shownFps = settings.maxFps;
    const bool shownVsyncOff = settings.turnOffVsync;
    m_volumeValue = std::clamp(settings.volume, 0, 157);
    m_muted = settings.turnOffAudio;
    platform::AudioEndpoint* audio = m_hooks.audio;
    const bool endpoint = audio && audio->HasDefaultOutput();
    if (endpoint) {
        bool muted = false;
        if (audio->GetMute(&muted)) {
            m_muted = muted;
        }
        audio->SetMute(m_muted || m_volumeValue == 0);
        float scalar = 0.0f;
        if (audio->GetVolume(&scalar)) {
            m_volumeValue = static_cast<int>(scalar * 138.0f);
        }
    }
    ui::CQKCommonDlg dlg(m_engine->DialogEnv());
    dlg.SetType(ui::kDlgAudioSettings);
    dlg.SetReference(Window());
    dlg.SetLoginCode(shownCode);
    dlg.SetFrameRateLimit(shownFps);
    dlg.SetTurnOffAudio(m_muted);
    dlg.SetTurnOffVsync(shownVsyncOff);
    dlg.SetVolume(m_volumeValue);
    CQKVRXClientEx* client = m_engine->Client();
    dlg.SetClient(client);
    dlg.SetReceiverName(client ? client->receiverName : std::string());
    m_settingsPanel = &dlg;
    const bool ok = m_engine->DialogEnv().runner->DoModal(dlg) == ui::kIdOk;
    m_settingsPanel = nullptr;
    bool restart = false;
    if (ok) {
        // The page has written the volume keys the user changed itself.
        if (dlg.LoginCode() != shownCode) {
            // The sender server listens with the new code from now on (or
            // no longer, without one), as after command 20230.
            m_features->LoginCode().Change(dlg.LoginCode());
        }
        if (dlg.FrameRateLimit() != shownFps) {
            settings.maxFps = dlg.FrameRateLimit();
            m_engine->WriteSetting("MaxFPS", std::to_string(settings.maxFps));
            restart = true;
        }
        m_volumeValue = dlg.Volume();
        m_muted = dlg.TurnOffAudio();
        settings.volume = m_volumeValue;
        settings.turnOffAudio = m_muted;
        settings.turnOffVsync = dlg.TurnOffVsync();
        SetDXEVSync(settings.turnOffVsync ? 0 : 1);
    }
    m_refusal = false;
    RefreshPage();
    m_wm.Invalidate(Window());
    if (ok && endpoint) {
        audio->SetMute(m_muted || m_volumeValue == 0);
        audio->SetVolume(VolumeScalar(m_volumeValue));
    }
    if (restart) {
        // A running stream starts again with the new frame rate, the USB
        // devices given back and shared again around it.
        ReceiverSession& session = m_engine->Session();
        session.Restart([&session] { session.SetVrxSpecFunc(); }, true);
    }
    QK_LOG(log, LOG_DEBUG, "IDC_QKINMAIN_CONNECT_TO_TV_SETTING_BUTTON:__END");
}

}  // namespace pemuapp
