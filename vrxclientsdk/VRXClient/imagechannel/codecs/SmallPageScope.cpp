#include "vrxclientsdk/VRXClient/imagechannel/codecs/SmallPageScope.h"

#include <sys/prctl.h>

#include <mutex>

namespace {

std::mutex g_lock;
int g_scopes = 0;            // scopes alive
bool g_weTurnedOff = false;  // the first scope turned huge pages off

}  // namespace

SmallPageScope::SmallPageScope() {
    std::lock_guard lock(g_lock);
    if (g_scopes++ == 0) {
        // A process that turned them off itself keeps them off after the last scope.
        g_weTurnedOff = !HugePagesOff() && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) == 0;
    }
}

SmallPageScope::~SmallPageScope() {
    std::lock_guard lock(g_lock);
    if (--g_scopes == 0 && g_weTurnedOff) {
        prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
        g_weTurnedOff = false;
    }
}

bool SmallPageScope::HugePagesOff() {
    return prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) > 0;
}
