// What the settings panel (the volume page, dialog type 33) writes when the
// user confirms it: only the settings the user changed there.
//
// The panel opens with the values the program uses now, which are not
// always the stored ones (the volume read at start is 0 while the PC has no
// audible output): a setting written although the user left it alone would
// replace what the user stored. Pure rules; the page code does the writing.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ui {

// The panel's settings, as it showed them or as they stand at CONFIRM.
struct VolumePageValues {
    int volume = 0;  // 0..157, the slider's travel
    int maxFps = 0;
    bool turnOffAudio = false;
    bool turnOffVsync = false;

    bool operator==(const VolumePageValues&) const = default;
};

// The settings-file writes (key, value) for what differs between `shown`
// and `confirmed`, in the panel's order: "Volume", "MaxFPS",
// "TurnOffAudio", "TurnOffVsync"; empty when nothing changed.
std::vector<std::pair<std::string, std::string>> VolumePageWrites(
    const VolumePageValues& shown, const VolumePageValues& confirmed);

}  // namespace ui
