#include "app/features/conference_refresh.h"

#include <utility>

#include "app/features/feature_host.h"
#include "app/session/main_timers.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

constexpr uint32_t kPeriodMs = 5000;
// A request that has not reported by then is taken as ended.
constexpr uint32_t kLimitMs = 20000;

}  // namespace

ConferenceRefresh::ConferenceRefresh(FeatureHost& host, std::function<void()> fetch,
                                     std::function<void()> readStatus)
    : m_host(host), m_fetch(std::move(fetch)), m_readStatus(std::move(readStatus)) {}

void ConferenceRefresh::Restart() {
    m_host.SetTimer(kTimerConference, kPeriodMs);
}

void ConferenceRefresh::Stop() {
    m_host.KillTimer(kTimerConference);
}

bool ConferenceRefresh::OnTimer(uint32_t id) {
    Logger* log = m_host.AppLog();
    if (id == kTimerConferenceLimit) {
        m_host.KillTimer(id);
        if (m_busy) {
            QK_LOG(log, LOG_WARN,
                   "the conference information did not come within %u ms; refreshed again",
                   kLimitMs);
            m_busy = false;
        }
        return true;
    }
    if (id != kTimerConference) {
        return false;
    }
    if (m_busy || m_host.SearchChoiceOpen()) {
        return true;
    }
    if (m_host.DeviceNameEditing()) {
        QK_LOG(log, LOG_DEBUG, "Edit box is shown for device name");
        return true;
    }
    QK_LOG(log, LOG_DEBUG, "IDT_AUTOGETCONFERENCEINFO");
    // Busy until 10389 reports the request, or until the limit: a request
    // that gets no answer never reports.
    m_busy = true;
    m_host.SetTimer(kTimerConferenceLimit, kLimitMs);
    m_fetch();
    return true;
}

void ConferenceRefresh::OnReported() {
    m_host.KillTimer(kTimerConferenceLimit);
    m_busy = false;
}

void ConferenceRefresh::OnStatusCommand() {
    if (m_busy || m_host.SearchChoiceOpen()) {
        return;
    }
    m_busy = true;
    m_readStatus();
    m_busy = false;
}

void ConferenceRefresh::OnConnectionLost() {
    m_busy = false;
}

}  // namespace pemuapp
