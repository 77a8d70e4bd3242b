// MainWindow: Pemu's main window as the user sees it. It is the engine's
// MainWindowParts for the page: the 45 widgets of the main page built from
// its layout table, drawn into one 526 x 400 back buffer and presented
// through the page's controls (the device-name box 1004 lies on top); the
// widgets' events (DoEvent: tiles, receiver list, settings, minimise, exit);
// the tiles kept in step with the receiver's position list (the pure rules
// of tile_rules.h); the window's height and region by tile mode.
//
// The window itself is the engine's (CQKinMainDlg): Attach() gives it and
// the window's features before the engine creates it. A tile click takes
// the program's one path: the conference read by the features, their
// USB-sharing rule, then the session's projection; another sender's tile
// asks for its code in the code-entry box and sends NCC_CONTROL through the
// session's client. Where this PC projects is the session's state, asked
// each time. What the window needs of the platform goes through Hooks, so
// tests give fakes: the PC's own addresses, the text measurement, the
// audio output, the thumbnails.
//
// Ownership: the program owns the window and the engine; the window must
// outlive the engine's window (it draws for it). It owns its widgets and
// controls, which go with it.
// THREADING: user-interface thread only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/mainwnd/main_window_parts.h"
#include "app/mainwnd/position_record.h"
#include "app/mainwnd/tile_rules.h"
#include "app/session/session_observer.h"
#include "platform/controls/control_set.h"
#include "platform/draw/surface.h"
#include "platform/window/window_manager.h"
#include "ui/dialogs/cqk_common_dlg.h"
#include "ui/widgets/layout_element.h"
#include "ui/widgets/qkin.h"
#include "ui/widgets/widget_host.h"

namespace platform {
class AudioEndpoint;
}  // namespace platform

namespace ui {
class CQKListView;
}

class VRXClient;

namespace pemuapp {

class CQKinMainDlg;
class ClientRows;
class MainWindowFeatures;
class MediaPage;

// The main page's table: 45 records in widget order.
std::span<const ui::LayoutElement> MainPageTable();

// Ids of the page's other elements.
inline constexpr uint32_t kExitButtonId = 30129;
inline constexpr uint32_t kMinButtonId = 30212;
inline constexpr uint32_t kSettingsButtonId = 30153;
inline constexpr uint32_t kMaskId = 30204;
inline constexpr uint32_t kDeviceListButtonId = 30205;
inline constexpr uint32_t kListViewId = 30206;
inline constexpr uint32_t kDeviceNameTextId = 30221;
inline constexpr uint32_t kDeviceNameEditId = 1004;
// The media page's button on the title bar (not a record of the table).
inline constexpr uint32_t kMediaButtonId = 30226;
inline constexpr size_t kDeviceNameLimit = 16;
// The request id of NCC_CONTROL as a forwarded text.
inline constexpr uint32_t kNccControlMessage = 0x1000020;

// Width of a text in a font, in pixels.
using TextMeasure =
    std::function<int(const std::string& text, const std::string& family, int pixels, int weight)>;

// A receiver's name as the title bar shows it: line breaks and tabs as
// blanks.
std::string OneLineName(const std::string& name);

// The volume scalar of a volume knob value (0..157): 157 is 1.0, otherwise
// value / 138 capped at 1.0.
float VolumeScalar(int value);

// The search animations' next frame: the blink (timer 170) runs 1, 2, 3, 0
// and again; the progress (timer 171) counts up to the last of its widget's
// `frames`, then starts at 0 again (without frames it stays at 0).
int NextBlinkFrame(int frame);
int NextProgressFrame(int frame, int frames);

// What the window needs of the platform beyond the engine; tests give fakes.
struct MainWindowHooks {
    // The PC's IPv4 addresses (network order). Null: the adapters'.
    std::function<std::vector<uint32_t>()> ownAddresses;
    // Text widths. Null: pango.
    TextMeasure measure;
    // The PC's audio output. Null: none (the settings show no volume).
    platform::AudioEndpoint* audio = nullptr;
    // The folder of the thumbnails.
    std::string thumbnailFolder;
    // Whether a thumbnail file exists. Null: the file system.
    std::function<bool(const std::string&)> fileExists;
};

class MainWindow final : public MainWindowParts,
                         public SessionObserver,
                         public ui::WidgetHost,
                         public ui::MainDialogSide {
public:
    using Hooks = MainWindowHooks;

    explicit MainWindow(platform::WindowManager& wm, MainWindowHooks hooks = MainWindowHooks());
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The engine whose window this page fills and the window's features,
    // both before the engine's Create (borrowed: they must stay until
    // Detach). The page observes the engine's session from now on. The
    // features are made after the window, so the page cannot take them in
    // its constructor.
    void Attach(CQKinMainDlg& engine, MainWindowFeatures& features);
    // The end of the run, before the features go: the media page (which
    // plays through them) ends and the page no longer observes the session.
    void Detach();
    // The receivers the media page lists (borrowed; null: no media page).
    void SetMediaRows(ClientRows* rows) { m_mediaRows = rows; }
    MediaPage* MediaPageWindow() { return m_mediaPage.get(); }

    // --- MainWindowParts --------------------------------------------------------
    void BuildMainPage() override;
    void ShowReceiverName(const std::string& name) override;
    void FillReceiverList(const std::vector<ReceiverRow>& rows) override;
    void RefreshTiles(int hoverId) override;
    // Two or four tiles: the window's height, shape and copy height follow.
    void SetMainWindowHeight(bool fourTiles);
    bool IsDeviceNameEditVisible() override;
    // The search animations (timers 170 and 171): the blink steps for id
    // 10004 (or 10060), the progress for 10005 (or 10059); the first widget
    // of the page with one of those ids shows the frame. The main page's
    // table has none of them, so the steps are kept and the page stays.
    void AnimateWidget(uint32_t id) override;
    // The quick connect's status, 10012 (reached) or 10013 (failed): kept,
    // and shown by the page's widget of that id (the other one hidden),
    // where the page has them (the main page's table has not).
    void ShowConnectStatus(uint32_t widgetId);
    int BlinkFrame() const { return m_blinkFrame; }
    int ProgressFrame() const { return m_progressFrame; }
    uint32_t ConnectStatus() const { return m_connectStatus; }
    bool PaintMainWindow(const platform::Rect& area) override;
    // The settings item of the tray-less menu is the page's own.
    bool OnPageCommand(uint32_t id) override;
    // The device-name box: Enter commits the name (sent as the receiver's
    // new name, the title follows); Esc and a click elsewhere cancel it.
    std::string DeviceNameEditText() override;
    void SetDeviceNameEditText(const std::string& text) override;
    void SetDeviceName(const std::string& name) override;
    void HideDeviceNameEdit() override;
    void CancelDeviceNameEdit() override;
    platform::WindowId DeviceNameEditWindow() override;

    // The sender status (F5, command 10381, the end of a tile action) as
    // the features read it: Begin is false while a choice from the
    // receiver list or a tile action runs, and closes the device-name box;
    // End takes the conference just read (when `read`) into the tiles and
    // the window's height, and redraws the page.
    bool BeginSenderStatus();
    void EndSenderStatus(bool read);

    // --- SessionObserver: the page shows where the session stands ----------------
    void OnSessionStateChanged(SessionState from, SessionState to) override;
    void OnPlayStateChanged(uint32_t playState) override;
    void OnStoppedByReceiver() override;

    // --- the page's state ---------------------------------------------------------
    // The receiver's position records (the conference information).
    void SetPositions(PositionList positions) { m_positions = std::move(positions); }
    // The positions of the features' conference information (their last
    // answer); nothing without features.
    void TakeConferencePositions();
    const PositionList& Positions() const { return m_positions; }
    // The session the window shows is logged in (its client is connected).
    bool Connected() const;
    bool FourTiles() const { return m_fourTiles; }
    int ModeratedTile() const { return m_moderatedTile; }
    bool ListShown() const { return m_listShown; }
    int CopyHeight() const;
    // The four-tile flag from the position list, the window's height and
    // region, then the tiles.
    void AdjustHeightAndTiles();

    // --- widgets ---------------------------------------------------------------------
    const std::vector<ui::WidgetPtr<>>& Widgets() const { return m_widgets; }
    ui::CQKin* FindWidget(uint32_t id) const;
    platform::Control* DeviceNameEdit() const;
    // Lays out the tile texts, draws every widget into the back buffer and
    // presents the page (RefreshPage does so only while drawing is on).
    void DrawPage();
    void RefreshPage();
    // Below a tile page that the open list made taller than its background,
    // the background's last row goes on down the back buffer, so that the
    // veil lies over the page's ground there too.
    void ExtendPageGround();
    void LayoutTileTexts();
    // Sets the tile widgets for a hover code.
    void UpdateTileButtons(uint32_t tileId, uint32_t hoverCode);
    void SetTileNameText(uint32_t hoverCode, uint32_t textId);
    // Moves the tile widgets out of sight (to 500, 500, size 0) or back to
    // their layout places.
    void ShowTileWidgets(bool hide);
    // Marks this PC's own records as projecting and remembers its index.
    void MarkOwnRecords();
    int OwnIndex() const { return m_ownIndex; }
    // The PC's IPv4 addresses (network order).
    std::vector<uint32_t> OwnAddresses() const;

    // --- the session ------------------------------------------------------------------
    // The client logged in to the receiver the window shows: the session's
    // active client (null while detached).
    VRXClient* SessionClient() const;

    // --- WidgetHost -------------------------------------------------------------------
    platform::WindowId Window() const override;
    platform::Surface* BackBuffer() override { return m_back.get(); }
    platform::ControlSet* Controls() override { return m_controls.get(); }
    ui::SkinImages* Skin() override;
    ui::MainDialogSide* AsMainDialog() override { return this; }
    std::string TranslateText(std::string_view english) override;
    // BlitPageToScreen: the page rectangle of the tile mode.
    void BlitClientArea() override;

    // --- MainDialogSide ------------------------------------------------------------
    void DoEvent(ui::CQKin& widget, uint32_t flags) override;
    int VolumeValue() const override { return m_volumeValue; }
    void SetVolumeValue(int value) override { m_volumeValue = value; }
    bool IsMenuLocked() const override { return m_refusal; }
    bool IsSpeedSwitchLocked() const override { return false; }
    uint8_t FirstChoice() const override { return 0; }
    uint8_t SecondChoice() const override { return 0; }
    std::string CurrentLoginCode() const override;
    ui::CQKListView* ListView() override { return m_listView; }
    void LayoutVolumeSlider(int) override {}
    void KillMediaPositionTimer() override {}
    void OnMediaPositionMoved(int) override {}
    void DrawSpeedyImage(int) override {}
    void SeekMediaFile(int) override {}

    // --- actions (DoEvent's) ----------------------------------------------------------
    void OnTileClick(int tile);
    // The settings button: the settings panel, or on a desktop without a
    // tray the tray menu's commands with the panel as their first item.
    void OnSettingsButton();
    // Opens the media page (made on first use).
    void OnMediaButton();
    void OnSettingsPanel();
    void OnDeviceListButton();
    void OnReceiverListSelect();
    bool ShowCommandMenu(platform::Point screen) override;

    // Sizes the receiver list panel to a window from `top` to `bottom`: the
    // window's height (its width stays), the rows shown, the first visible
    // row and the list's box. The height lasts while the list is open;
    // closing it gives the page its tile mode's height again.
    void LayoutListPanel(int top, int bottom);
    void LayoutForHeight(int height) override { LayoutListPanel(0, height); }
    // The receiver list panel: its bottom edge resizes the window, the
    // wheel and Up/Down scroll it (one row; not past its ends).
    bool AllowsResize() override { return m_listShown; }
    void ScrollReceiverList(int rows) override;

private:
    void BuildWidget(const ui::LayoutElement& record);
    void SetUpDeviceNameEdit(const ui::LayoutElement& record);
    void Apply(const TileChanges& changes);
    void SetVisible(ui::CQKin& widget, bool visible);
    bool IsBusy() const;
    bool IsOwnAddress(uint32_t address) const;
    int SendNcc(const PositionRecord& record);
    // The conference read again (the features' request, on this thread)
    // into the tiles; true when it was read.
    bool RefreshConference();
    platform::Point PointerInClient() const;
    int MeasureText(const std::string& text, const std::string& family, int pixels,
                    int weight) const;
    void ShowListPanel(bool shown);

    platform::WindowManager& m_wm;
    Hooks m_hooks;
    CQKinMainDlg* m_engine = nullptr;
    MainWindowFeatures* m_features = nullptr;
    ClientRows* m_mediaRows = nullptr;
    std::unique_ptr<MediaPage> m_mediaPage;
    std::unique_ptr<platform::Surface> m_back;
    std::unique_ptr<platform::ControlSet> m_controls;
    std::vector<ui::WidgetPtr<>> m_widgets;
    ui::CQKListView* m_listView = nullptr;
    std::string m_fontFamily = "Tahoma";

    PositionList m_positions;
    std::vector<ReceiverRow> m_receivers;
    bool m_fourTiles = false;
    bool m_drawing = true;
    bool m_listShown = false;
    int m_panelHeight = 0;  // the open list's window height; 0: the tile mode's
    bool m_refusal = false;
    // The settings panel while it runs (null otherwise).
    ui::CQKCommonDlg* m_settingsPanel = nullptr;
    bool m_tileLock = false;
    std::array<bool, kTileCount> m_tileLocks{};
    int m_currentTile = -1;
    int m_moderatedTile = -1;
    bool m_tileStart = false;
    bool m_ownEntry = false;
    int m_ownIndex = -1;
    bool m_listChoice = false;
    bool m_severalReceivers = false;
    int m_volumeValue = 0;
    bool m_muted = false;
    int m_currentNameIndex = -1;
    int m_blinkFrame = 0;
    int m_progressFrame = 0;
    uint32_t m_connectStatus = 0;  // none shown yet
};

}  // namespace pemuapp
