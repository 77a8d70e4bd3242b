// The two capture-option switches: hardware acceleration off (with the
// capture layer on) and back on. A running projection is the receiver
// session's to stop and start again around the switch (its restart step).
//
// The acceleration level itself can only be changed on systems below code
// 17; on this one (code 19) only the capture layer and DirectDraw switch.
// THREADING: user-interface thread (the client's calls pump messages).
#pragma once

#include <cstdint>
#include <functional>

class VRXClient;

namespace platform {
class DisplaySettings;
}

namespace pemuapp {

struct CaptureAccelerationContext {
    VRXClient* client = nullptr;                   // borrowed
    platform::DisplaySettings* display = nullptr;  // borrowed, may be null
    int osCode = 19;
    // The main window redraws itself.
    std::function<void()> redraw;
    // The pause that lets the display settle; null: a real sleep.
    std::function<void(uint32_t ms)> sleepMs;
};

void AccelerationOffForCapture(const CaptureAccelerationContext& context);
void AccelerationOnForCapture(const CaptureAccelerationContext& context);

}  // namespace pemuapp
