// EngineFeatures: what the main window's engine asks of the window's
// features: the start-up steps that are theirs, the commands and timers the
// engine does not handle itself, the conference refresh that runs while the
// window is up, and the quick-profile and reboot flows. The page draws; this is everything else the
// engine hands on. MainWindowFeatures is the program's; the engine's tests
// give a recording one.
//
// THREADING: user-interface thread only.
#pragma once

#include <cstdint>

namespace pemuapp {

class EngineFeatures {
public:
    virtual ~EngineFeatures() = default;

    // --- the start-up steps, in the order the engine runs them ----------------
    // The update check; true when an update was taken (the program then exits).
    virtual bool RunUpdateCheck() = 0;
    // The kind of desktop session, logged at every start; on a Wayland
    // session the notice of what a projection shows, once (in the language
    // of this start, so after the first start's choice of it).
    virtual void TellDesktopSession() = 0;
    // The first start's login-code dialog (the engine asks only on a first
    // start).
    virtual void ShowFirstStartDialog() = 0;
    // The sender-server side's identity and login code (every start).
    virtual void SetupSenderIdentity() = 0;
    // Whether projections switch the screen to 1920 x 1080, when the
    // question is due.
    virtual void CheckResolution() = 0;
    // The first start of this installation (the window's initialisation):
    // the start-up defaults for the system's code `osCode`, once.
    virtual void CheckStartFirst(int osCode) = 0;

    // --- commands and timers ---------------------------------------------------------
    // A command the engine does not handle (or handles only in part); false
    // when no feature takes it.
    virtual bool OnCommand(uint32_t id) = 0;
    // A timer the features armed on the window; false when it is none of
    // theirs.
    virtual bool OnTimer(uint32_t id) = 0;

    // --- the conference information -----------------------------------------------------
    // The periodic refresh (every 5 s, timer 251) armed again: the window is
    // up and searching, or a projection started.
    virtual void RestartConferenceRefresh() = 0;
    // The periodic refresh stopped (the search page comes, the exit).
    virtual void StopConferenceRefresh() = 0;
    // F5: the sender status read again at once and shown.
    virtual void RefreshSenderStatus() = 0;

    // --- the flows the engine starts ----------------------------------------------------
    // The search's quick profile (its network joined when AutoWifi is on,
    // then the connect by address): 0 when the receiver was reached, -2
    // when the connect was abandoned, -1 otherwise (the search then goes
    // on).
    virtual int RunQuickProfile() = 0;
    // The notice that the receiver restarts after its access-point-client
    // setup and this program ends; the window hides.
    virtual void ShowReceiverRebootNotice() = 0;
    // The exit, once the receiver is left: the PC's Wi-Fi given back as it
    // was before the program moved it (blocks while nmcli works).
    virtual void RestoreWifiAtExit() {}
};

}  // namespace pemuapp
