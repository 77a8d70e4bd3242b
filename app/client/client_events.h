// How a client adapter reports its events to the dialog that registered as
// its event target: the message and the events (ui/dialogs/client_event.h),
// their names, the targets' class names and the commands the adapter posts
// to the main dialog.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/dialogs/client_event.h"

namespace pemuapp {

using ui::ClientEvent;
using ui::kClientEventMessage;

// The event's name ("OnStartPlayImage", ...); empty for a value out of range.
std::wstring_view ClientEventName(ClientEvent event);
// The event of a name (compared exactly); kCount for an unknown one.
ClientEvent ClientEventFromName(std::wstring_view name);

// The class names by which a dialog registers as a client's event target.
inline constexpr const wchar_t* kMainDialogTargetName = L"CQKinMainDlg";
inline constexpr const wchar_t* kCommonDialogTargetName = L"CQKCommonDlg";

// Commands the adapter posts to the main dialog.
inline constexpr uint32_t kCmdStartPlayImage = 10376;  // a start went through
inline constexpr uint32_t kCmdStopPlayImage = 10388;   // a stop went through
inline constexpr uint32_t kCmdStopVideoReason2 = 10286;

}  // namespace pemuapp
