// FeatureHost: what the main window's features (update check, login code,
// conference information and its refresh, USB sharing, the menu commands,
// the quick profiles) need of the main window: its dialogs, settings, the
// sender server's identity and what its page shows. The receiver session is
// not reached through it: the features are handed SessionControl. The
// window implements it; tests use FakeFeatureHost
// (tests/app/features/fake_feature_host.h).
//
// THREADING: user-interface thread, except PostCommand, which any thread
// may call.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/geometry.h"
#include "platform/window/window_id.h"
#include "vrxclientsdk/VRXClient/capture/FrameBufferBase.h"
#include "vrxclientsdk/VRXClient/senderserver/ReplySenderDiscovery.h"

class Logger;

namespace platform {
class DisplaySettings;
class UrlOpener;
}  // namespace platform
namespace ui {
struct DialogEnvironment;
}  // namespace ui

namespace pemuapp {

struct SenderSettings;

// How often a feature that waits for a worker dispatches the window's
// messages meanwhile.
inline constexpr std::chrono::milliseconds kFeaturePumpPeriod{50};

class FeatureHost {
public:
    virtual ~FeatureHost() = default;

    // --- dialogs --------------------------------------------------------------
    // The environment every dialog is built with (its runner runs them).
    virtual ui::DialogEnvironment& DialogEnv() = 0;
    virtual platform::WindowId MainWindowId() = 0;
    // The search page while it is open (null id otherwise): the window the
    // program made for it, never one found by its title.
    virtual platform::WindowId SearchPageWindow() = 0;

    // --- settings ----------------------------------------------------------------
    virtual const SenderSettings& Settings() = 0;
    // The settings of this run, for a feature that changes one of them (it
    // writes the file itself).
    virtual SenderSettings& MutableSettings() = 0;
    // One key as the settings file holds it now; empty when missing.
    virtual std::string ReadSetting(const std::string& key) = 0;
    virtual bool WriteSetting(const std::string& key, const std::string& value) = 0;

    // --- the sender server ----------------------------------------------------
    // The sender-server side: the login code (mode 2 and the code, or mode
    // 0 and an empty text) and the announce record.
    virtual void HandOverLoginCode(int mode, const std::string& code) = 0;
    virtual void HandOverSenderIdentity(const ReplySenderDiscovery::AnnounceType& record) = 0;
    // The user name the sender logs in with.
    virtual std::string UserName() = 0;

    // --- the window --------------------------------------------------------------------
    // Two or four tiles: the window's height and shape follow, and the
    // hidden window waits centred at that size.
    virtual void SetMainWindowHeight(bool fourTiles) = 0;
    virtual void RefreshTiles(int argument) = 0;
    virtual void ShowMainWindow() = 0;
    // The title bar shows `name` as the receiver in use.
    virtual void ShowReceiverName(const std::string& name) = 0;
    // The page drawn again and presented.
    virtual void RedrawPage() = 0;
    // The quick connect's status on the search page (kConnectReached or
    // kConnectFailed of quick_profile_flow.h).
    virtual void ShowConnectStatus(uint32_t widgetId) = 0;
    virtual void HideMainWindow() = 0;
    // The login-code overlay for ten seconds (the window's timer hides it).
    virtual void ShowLoginCodeOverlay(const std::string& code) = 0;
    // Posts the command `id` to the main window. Any thread.
    virtual void PostCommand(uint32_t id) = 0;
    // Arms (again) or stops the main window's timer `id` (main_timers.h);
    // the window hands its ticks to the features. KillTimer: false when it
    // was not armed.
    virtual void SetTimer(uint32_t id, uint32_t ms) = 0;
    virtual bool KillTimer(uint32_t id) = 0;
    // The search page's receiver choice is open.
    virtual bool SearchChoiceOpen() = 0;
    // The device-name box is open for editing.
    virtual bool DeviceNameEditing() = 0;
    // The sender status (F5, command 10381), read by the features between
    // these two: Begin is false while the page is in the middle of a choice
    // from its receiver list or of a tile action (nothing is read then),
    // and closes the device-name box; End shows the conference just read
    // (`read` false: the tiles keep theirs), the window's height follows it,
    // and the page is redrawn.
    virtual bool BeginSenderStatus() = 0;
    virtual void EndSenderStatus(bool read) = 0;
    // Dispatches the queued messages of the user-interface thread while a
    // feature waits on it.
    virtual void PumpMessages() = 0;
    // The orderly exit of the program.
    virtual void ExitProgram() = 0;
    // The program is ending.
    virtual bool Exiting() = 0;
    // The application log; null when it is off.
    virtual Logger* AppLog() = 0;
    // Opens web addresses; null when the desktop has no opener.
    virtual platform::UrlOpener* UrlOpener() = 0;
    // This PC's IPv4 addresses (network order).
    virtual std::vector<uint32_t> OwnAddresses() = 0;
    // The size of the primary screen.
    virtual platform::Size PrimaryScreenSize() = 0;

    // --- projection ----------------------------------------------------------------
    // The window after a failed restart or login: idle page, no overlay, no
    // tiles.
    virtual void ResetProjectionState() = 0;
    // "Hide UI": the window's layered style with full opacity, or none.
    virtual void SetMainWindowLayered(bool layered) = 0;
    // The main dialog's resolution list: the display's landscape modes
    // (width, height) collected at start, one entry per mode (a size may
    // repeat); empty when the display lists none.
    virtual std::vector<std::pair<int, int>> DisplayModes() = 0;

    // --- the PC's side of a projection ------------------------------------------
    // The display settings of the PC (null: none to switch).
    virtual platform::DisplaySettings* Display() { return nullptr; }
    // Keeps the PC awake (the own power scheme) or gives the plan back;
    // true when the PC's plan is as asked afterwards.
    virtual bool SetPowerManagement(bool on) = 0;
    // Whether the virtual extended screen can be used on this PC, putting
    // it in place when it can; when it cannot, *message is the string id of
    // the "Info" box that says why (0: none). A host without the check has
    // no extended screen to offer.
    virtual bool CheckExtendedScreen(uint32_t* message) {
        *message = 0;
        return false;
    }
    // After a check that passed: projections show the extended screen from
    // now on; *area is where it lies on the screen. False when it has no
    // display (nothing changes then).
    virtual bool EnterExtendedScreen(CaptureArea* area) {
        (void)area;
        return false;
    }
    // Projections show the primary screen again; the extended screen goes.
    virtual void LeaveExtendedScreen() {}
    // A receiver added by address joins the engine's receiver list at once;
    // an empty name lists it under its address, a known address only takes
    // a given name.
    virtual void AddListedReceiver(const std::string& name, const std::string& address) = 0;
};

}  // namespace pemuapp
