/*
 * Applies and undoes the sender PC's system side around a projection: display composition, local
 * audio muting and routing, the power scheme, keep-awake, the extended screen used as capture
 * area, and the list of display resolutions. StartUp saves and changes settings once; Exit undoes
 * them exactly once, and the destructor calls it. The projection calls come in order:
 * BeforeProjectionStart, ProjectionStarted, ProjectionRunning, then ProjectionStopped or
 * ProjectionEnded. Every public step takes m_lock, and some call others that take it again (Exit
 * into EndExtendedScreen), so the lock must allow re-entry.
 */
#include "app/session/main_system_side.h"

#include <algorithm>
#include <string>

#include "app/system/os_version.h"
#include "platform/power/keep_awake.h"
#include "vrxclientsdk/VRPClient/Logger.h"
#include "vrxclientsdk/VRXClient/VRXClient.h"

namespace pemuapp {
namespace {

// The 1920x1080 mode is asked for only when changeResolution is set and the display lists this
// exact mode.
constexpr int kProjectionWidth = 1920, kProjectionHeight = 1080;

// An osCode of 0 or more given by the services wins; a negative one (for example -1) means the
// running OS version is classified.
int OsCodeOf(const SystemServices& services) {
    return services.osCode >= 0 ? services.osCode : ClassifyOsVersion(CurrentOsVersion());
}

}  // namespace

MainSystemSide::MainSystemSide(SystemServices services, const SenderSettings& settings, Logger* log)
    : m_services(services),
      m_settings(settings),
      m_log(log),
      m_osCode(OsCodeOf(services)),
      m_audio(services.audio, m_osCode, log),
      m_extended(services.display, log, services.monitor) {
    // Without a power interface m_power stays null, and every power step checks for that.
    if (m_services.power) {
        m_power = std::make_unique<PowerSchemeManager>(m_services.power, log);
    }
}

MainSystemSide::~MainSystemSide() {
    Exit();
}

void MainSystemSide::StartUp() {
    Lock lock(m_lock);
    QK_LOG(m_log, LOG_DEBUG, "operating-system code %d", m_osCode);
    // The composition is backed up before it is turned off, so Exit can turn it back on.
    if (SwitchesComposition() && m_services.display) {
        m_services.display->BackupComposition();
        m_services.display->SetComposition(false);
    }
    bool showVacMessage = true;
    m_audio.StartUp(&showVacMessage);
    CollectResolutions();
    if (m_services.display) {
        platform::DesktopConfig config;
        // The size of desktop 0 is kept for ProjectionStopped to restore; if the query fails, the
        // sizes are not updated.
        if (m_services.display->GetDesktopConfig(0, &config)) {
            m_screenWidth = config.width;
            m_screenHeight = config.height;
        }
    }
    if (m_settings.autoPowerManager) {
        SetPowerManagement(true);
    }
    m_extended.Init(CurrentOsVersion());
}

void MainSystemSide::SetPowerManagement(bool on) {
    Lock lock(m_lock);
    m_powerManagement = on;
    // The keep-awake state follows the flag even when there is no power manager.
    UpdateAwake();
    if (!m_power) {
        return;
    }
    if (on) {
        m_power->EnsureOwnPowerScheme();
    } else if (m_power->IsSwitched()) {
        m_power->RestorePowerScheme();
    }
}

void MainSystemSide::Exit() {
    Lock lock(m_lock);
    // Exit guards itself so that an explicit Exit followed by destruction restores everything only
    // once.
    if (m_exited) {
        return;
    }
    m_exited = true;
    // Both flags are cleared first: UpdateAwake then releases keep-awake, and EndExtendedScreen is
    // no longer blocked by a start in progress.
    m_projecting = false;
    m_starting = false;
    UpdateAwake();
    EndExtendedScreen();
    if (SwitchesComposition() && m_services.display) {
        m_services.display->SetComposition(true);
    }
    m_audio.RestoreAudioRouting();
    if (m_power && m_power->IsSwitched()) {
        m_power->RestorePowerScheme();
    }
    if (m_services.display) {
        m_services.display->RestoreAll();
    }
}

void MainSystemSide::UnmuteUnlessMutedAtStart() {
    Lock lock(m_lock);
    if (!m_audio.MutedAtStartUp()) {
        m_audio.MuteLocalVolume(false);
    }
}

void MainSystemSide::CollectResolutions() {
    m_resolutions.clear();
    m_extended.CollectResolutions(&m_resolutions);
    // With an empty list Offers1080p is false, so no resolution change is ever requested.
    if (m_resolutions.empty()) {
        QK_LOG(m_log, LOG_WARN,
               "CollectResolutions: the display lists no modes (no resize-and-rotate, or no "
               "landscape mode): the resolution list is empty");
        return;
    }
    std::string sizes;
    // For example, the pairs {1920,1080} and {1280,720} log as " 1920x1080 1280x720".
    for (const auto& [width, height] : m_resolutions) {
        sizes += " " + std::to_string(width) + "x" + std::to_string(height);
    }
    QK_LOG(m_log, LOG_DEBUG, "CollectResolutions: the resolution list is%s", sizes.c_str());
}

bool MainSystemSide::Offers1080p() const {
    return std::find(m_resolutions.begin(), m_resolutions.end(),
                     std::pair(kProjectionWidth, kProjectionHeight)) != m_resolutions.end();
}

void MainSystemSide::BeforeProjectionStart(VRXClient& client) {
    Lock lock(m_lock);
    m_starting = true;
    ChooseCaptureArea(client);
    if (m_settings.changeResolution && Offers1080p()) {
        client.SetClientDisplay(kProjectionWidth, kProjectionHeight, m_settings.enableAsc, false,
                                true);
    }
}

void MainSystemSide::UpdateAwake() {
    if (!m_services.awake) {
        return;
    }
    // Keep-awake is held only while both projecting and power management are true; Held() prevents
    // a second Hold or Release.
    if (m_projecting && m_powerManagement) {
        if (!m_services.awake->Held()) {
            QK_LOG(m_log, LOG_DEBUG, "the PC and the screen are kept awake while projecting");
            m_services.awake->Hold();
        }
    } else if (m_services.awake->Held()) {
        QK_LOG(m_log, LOG_DEBUG, "the PC and the screen may rest again");
        m_services.awake->Release();
    }
}

// Takes no lock itself; its callers already hold m_lock.
void MainSystemSide::ProjectionNotRunning() {
    m_projecting = false;
    UpdateAwake();
}

void MainSystemSide::ProjectionEnded() {
    Lock lock(m_lock);
    ProjectionNotRunning();
    EndExtendedScreen();
}

void MainSystemSide::EndExtendedScreen() {
    Lock lock(m_lock);
    // Nothing is disabled while the driver state is 1, while a start is in progress, or when no
    // extended screen is present.
    if (m_extendedDriverState == 1 || m_starting || !m_extended.ExtendedScreenPresent()) {
        return;
    }
    QK_LOG(m_log, LOG_DEBUG, "the extended screen goes");
    m_extended.Disable();
}

void MainSystemSide::ChooseCaptureArea(VRXClient& client) {
    // An empty capture area means the whole primary screen is captured.
    if (!m_extendedWanted) {
        if (!client.GetCaptureArea().IsEmpty()) {
            client.SetCaptureArea({});
        }
        return;
    }
    std::optional<platform::ScreenArea> area;
    // A return of 0 from Enable means the extended screen is up; only then is its area read.
    if (m_extended.Enable() == 0) {
        area = m_extended.ScreenArea();
    }
    if (!area) {
        // The projection goes on, of the primary screen.
        QK_LOG(m_log, LOG_WARN, "get extend display NO. -1");
        client.SetCaptureArea({});
        return;
    }
    client.SetCaptureArea({area->x, area->y, area->width, area->height});
}

void MainSystemSide::ProjectionStarted() {
    Lock lock(m_lock);
    m_audio.MuteLocalVolume(true);
}

void MainSystemSide::ProjectionRunning() {
    Lock lock(m_lock);
    m_projecting = true;
    UpdateAwake();
}

void MainSystemSide::ProjectionStopped(VRXClient& client, bool stopped) {
    Lock lock(m_lock);
    // The extended screen stays: a restart (a setting changed) follows at
    // once; the main dialog ends it when the projection is over.
    ProjectionNotRunning();
    if (stopped) {
        UnmuteUnlessMutedAtStart();
    }
    // The size the screen had at start; unknown (no display) changes nothing.
    if (m_settings.changeResolution && m_screenWidth > 0 && m_screenHeight > 0) {
        client.SetClientDisplay(m_screenWidth, m_screenHeight, m_settings.enableAsc, false, true);
    }
}

}  // namespace pemuapp
