#include "app/system/extended_desktop.h"

#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {

bool ExtendedDesktop::Init(const OsVersionInfo& os) {
    m_type = 0;
    if (!ClassifyForExtendedDesktop(os, &m_type)) {
        QK_LOG(m_log, LOG_DEBUG, "ExtendedDesktop: system not classified");
        return false;
    }
    if (!m_monitor || !m_monitor->Supported()) {
        QK_LOG(m_log, LOG_DEBUG, "ExtendedDesktop: type %d; the X server keeps no virtual monitors",
               m_type);
        return false;
    }
    QK_LOG(m_log, LOG_DEBUG, "ExtendedDesktop: type %d; virtual monitors of resize-and-rotate %s",
           m_type, m_monitor->Version().c_str());
    return Served();
}

std::string ExtendedDesktop::DriverVersion() const {
    return m_monitor ? m_monitor->Version() : std::string();
}

bool ExtendedDesktop::Detect() {
    m_screenPresent = m_monitor && m_monitor->Area().has_value();
    return Served();
}

int32_t ExtendedDesktop::Enable() {
    if (m_monitor && m_monitor->Area()) {
        m_screenPresent = true;
        return 0;
    }
    if (!m_monitor || !m_monitor->Add()) {
        QK_LOG(m_log, LOG_DEBUG, "ExtendedDesktop::Enable: no extended screen can be made: %s",
               m_monitor ? m_monitor->LastError().c_str() : "no display");
        m_screenPresent = false;
        return kEFail;
    }
    m_screenPresent = true;
    if (const std::optional<platform::ScreenArea> area = m_monitor->Area()) {
        QK_LOG(m_log, LOG_DEBUG, "ExtendedDesktop::Enable: extended screen %dx%d+%d+%d",
               area->width, area->height, area->x, area->y);
    }
    return 0;
}

int ExtendedDesktop::GetScreenNumber() {
    if (!Served()) {
        return -2;
    }
    return ScreenArea() ? 1 : -1;
}

std::optional<platform::ScreenArea> ExtendedDesktop::ScreenArea() {
    return m_monitor ? m_monitor->Area() : std::nullopt;
}

int32_t ExtendedDesktop::Disable() {
    if (m_monitor && m_screenPresent) {
        m_monitor->Remove();
        QK_LOG(m_log, LOG_DEBUG, "ExtendedDesktop::Disable: extended screen removed");
    }
    m_screenPresent = false;
    return Served() ? 0 : kEFail;
}

bool ExtendedDesktop::IsMode1920x1080Available() {
    if (!m_display) {
        return false;
    }
    for (const platform::DisplayMode& m : m_display->GetModes(0)) {
        if (m.width == 1920 && m.height == 1080) {
            return true;
        }
    }
    return false;
}

std::vector<platform::DisplayOutput> ExtendedDesktop::EnumAttachedDisplays() {
    return m_display ? m_display->AttachedOutputs() : std::vector<platform::DisplayOutput>();
}

void ExtendedDesktop::CollectResolutions(std::vector<std::pair<int, int>>* list) {
    if (!m_display || m_display->AttachedOutputs().empty()) {
        return;
    }
    for (const platform::DisplayMode& m : m_display->GetModes(0)) {
        if (m.height < m.width) {
            list->emplace_back(m.width, m.height);
        }
    }
}

}  // namespace pemuapp
