// MainSystemSide: the PC's side of the main dialog's run. It classifies the
// operating system once, switches desktop composition off where that code
// asks for it, remembers whether the speakers were muted at start and keeps
// them quiet while the main client projects, keeps the PC awake while
// AutoPowerManager is on, notes the screen size and collects the display's
// resolution list (the landscape modes of the first output), switches to
// 1920 x 1080 for projection when ChangeResolution asks for it and that list
// offers it, and puts all of it back at exit.
//
// It also keeps the extended desktop: while the user wants the extended
// screen, each projection of the main client shows the virtual monitor
// beside the physical ones (put in place before the start when it is not
// there), and the monitor goes when the projection is over, when the user
// goes back to the mirror and at exit.
//
// Every platform service is borrowed and may be null (that part is then
// skipped): the program hands the real ones, tests their fakes.
// THREADING: user-interface thread; the projection's surroundings are also
// called by the thread that restarts a lost projection (the reconnect), so
// one lock orders every call.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/client/projection_surroundings.h"
#include "app/settings/sender_settings.h"
#include "app/system/audio_routing.h"
#include "app/system/extended_desktop.h"
#include "app/system/power_scheme_manager.h"
#include "platform/display/display_settings.h"

class Logger;

namespace platform {
class AudioEndpoint;
class KeepAwake;
class PowerPlans;
}  // namespace platform

namespace pemuapp {

struct SystemServices {
    platform::AudioEndpoint* audio = nullptr;
    platform::PowerPlans* power = nullptr;
    platform::DisplaySettings* display = nullptr;
    int osCode = -1;  // -1: the running system's
    // Keeps the PC and the screen awake while a projection runs with
    // AutoPowerManager on.
    platform::KeepAwake* awake = nullptr;
    // The virtual monitor of the extended screen.
    platform::VirtualMonitor* monitor = nullptr;
};

class MainSystemSide final : public ProjectionSurroundings {
public:
    // `settings` is the main dialog's and outlives this object.
    MainSystemSide(SystemServices services, const SenderSettings& settings, Logger* log);
    ~MainSystemSide() override;

    // The start-up steps: composition, the audio output, the resolution list
    // and screen size, the power plan.
    void StartUp();
    // At exit: composition back on, the speakers as they were at start, the
    // power plan and the display mode that were active before.
    void Exit();
    // The local output sounds again unless it was muted before the program
    // started (a lost connection ends the projection without a stop).
    void UnmuteUnlessMutedAtStart();
    // AutoPowerManager switched at run time: the power plan, and while the
    // main client projects, the PC and the screen kept awake.
    void SetPowerManagement(bool on);
    // The projection is over (a lost connection, or the search page is
    // back): the PC and the screen may rest again, and the extended screen
    // goes.
    void ProjectionEnded();

    // --- the extended screen -----------------------------------------------
    ExtendedDesktop& Extended() { return m_extended; }
    // The projections show the extended screen (true) or the primary
    // screen; the choice the user made (ProjectMode), kept across starts.
    void SetExtendedScreenWanted(bool wanted) {
        Lock lock(m_lock);
        m_extendedWanted = wanted;
    }
    bool ExtendedScreenWanted() const {
        Lock lock(m_lock);
        return m_extendedWanted;
    }
    // The driver's state as the extended-screen check found it (1: the
    // extended screen was there by itself, and is left as it is).
    void SetExtendedDriverState(int state) {
        Lock lock(m_lock);
        m_extendedDriverState = state;
    }
    // Takes the extended screen away unless the driver state keeps it, or a
    // start under way is about to project it (a restart's stop notice is
    // handled while its start waits for the receiver).
    void EndExtendedScreen();

    int OsCode() const { return m_osCode; }
    bool MutedAtStartUp() const { return m_audio.MutedAtStartUp(); }
    // 0 when a mixer driver is present or not needed, -1 when not.
    int MixerDriverState() const { return m_audio.MixerDriverState(); }
    bool PowerSwitched() const { return m_power && m_power->IsSwitched(); }
    // The display's landscape modes as (width, height), collected at start:
    // one entry per mode, so a size offered at several rates is listed
    // several times; empty without a display that lists its modes.
    std::vector<std::pair<int, int>> Resolutions() const {
        Lock lock(m_lock);
        return m_resolutions;
    }

    // --- ProjectionSurroundings ---------------------------------------------
    void BeforeProjectionStart(VRXClient& client) override;
    void ProjectionStarted() override;
    void ProjectionRunning() override;
    void ProjectionStartEnded() override {
        Lock lock(m_lock);
        m_starting = false;
    }
    void ProjectionStopped(VRXClient& client, bool stopped) override;

private:
    using Lock = std::lock_guard<std::recursive_mutex>;

    bool SwitchesComposition() const { return m_osCode == 17 || m_osCode == 18; }
    // Holds or releases the PC and the screen as projection and
    // AutoPowerManager say.
    void UpdateAwake();
    // The projection stopped: the PC and the screen may rest again.
    void ProjectionNotRunning();
    // The area the next projection captures: the extended screen's (put in
    // place when missing) while it is wanted, else the whole screen.
    void ChooseCaptureArea(VRXClient& client);
    // The display's landscape modes into the resolution list (logged; an
    // empty list is said so).
    void CollectResolutions();
    bool Offers1080p() const;

    mutable std::recursive_mutex m_lock;  // every call, from any thread
    SystemServices m_services;
    const SenderSettings& m_settings;
    Logger* m_log;
    int m_osCode;
    AudioRouting m_audio;
    std::unique_ptr<PowerSchemeManager> m_power;
    ExtendedDesktop m_extended;
    bool m_extendedWanted = false;
    bool m_starting = false;  // between BeforeProjectionStart and the start's end
    int m_extendedDriverState = 0;
    std::vector<std::pair<int, int>> m_resolutions;
    int m_screenWidth = 0, m_screenHeight = 0;
    bool m_powerManagement = false;
    bool m_projecting = false;
    bool m_exited = false;
};

}  // namespace pemuapp
