// The timers of the main window, in one table so that no two parts arm the
// same id: the window routes each timer to the part that armed it (the
// receiver session, the receiver search, the window's features, or the
// window itself).
#pragma once

#include <cstdint>

#include "ui/dialogs/main_window_services.h"

namespace pemuapp {

enum MainTimer : uint32_t {
    kTimerMediaProgress = 168,  // session
    kTimerOverlay = 169,        // window: the login-code overlay goes
    kTimerSearchBlink = 170,    // window: the search page's animations
    kTimerSearchAnim = 171,
    kTimerReconnect = 173,                        // session
    kTimerMediaStep = 176,                        // session
    kTimerNetQuality = 211,                       // session
    kTimerRebootExit = ui::kMainTimerRebootExit,  // armed by the access-point-client page
    kTimerRefresh = 213,                          // session
    kTimerRefreshBurst = 214,                     // session
    kTimerKeepHidden = 249,
    kTimerConnectPage = 250,
    kTimerConference = 251,       // features: the conference refresh
    kTimerListPage = 265,         // search
    kTimerSearch = 267,           // search
    kTimerStartPause = 280,       // the pause after OnInitDialog, as a timer step
    kTimerPause = 281,            // session: PumpFor's end
    kTimerConferenceLimit = 282,  // features: a conference refresh that never reports ends
    kTimerBusyWait = 283,         // session: a start that waits for its client ends waiting
};

}  // namespace pemuapp
