// A receiver client's events as the client adapter posts them to the window
// that registered as its event target (the main dialog or a common dialog):
// each is one kUser message, code kClientEventMessage, param the event,
// param2 its argument, so that the window's handler runs on the
// user-interface thread. A message for a window that is gone is dropped.
// The argument of kOnConnectClose is the client's event source number, 0
// when it has none. Plain constants.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr uint32_t kClientEventMessage = 0x5E01;

enum class ClientEvent : uint32_t {
    kOnStartPlayImage,
    kOnStopPlayImage,
    kOnChangeValue,
    kOnDeviceNotice,
    kOnStopVideo,
    kOnConnectClose,
    kOnSendIBError,
    kOnLogin,
    kStartPlayImage,  // to a common dialog only: the start it asked for went through
    kCount,
};

}  // namespace ui
