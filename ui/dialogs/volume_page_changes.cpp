/*
 * Compares the values the panel showed with the values it holds at confirmation, field by field,
 * and emits a settings write only for the fields that differ.
 */
#include "ui/dialogs/volume_page_changes.h"

namespace ui {
namespace {

const char* FlagText(bool on) {
    return on ? "true" : "false";
}

}  // namespace

// Example: shown volume 0 with maxFps 30, confirmed volume 0 with maxFps 60, yields the single
// write ("MaxFPS", "60"); the volume is not written back.
std::vector<std::pair<std::string, std::string>> VolumePageWrites(
    const VolumePageValues& shown, const VolumePageValues& confirmed) {
    std::vector<std::pair<std::string, std::string>> writes;
    if (confirmed.volume != shown.volume) {
        writes.emplace_back("Volume", std::to_string(confirmed.volume));
    }
    if (confirmed.maxFps != shown.maxFps) {
        writes.emplace_back("MaxFPS", std::to_string(confirmed.maxFps));
    }
    if (confirmed.turnOffAudio != shown.turnOffAudio) {
        writes.emplace_back("TurnOffAudio", FlagText(confirmed.turnOffAudio));
    }
    if (confirmed.turnOffVsync != shown.turnOffVsync) {
        writes.emplace_back("TurnOffVsync", FlagText(confirmed.turnOffVsync));
    }
    return writes;
}

}  // namespace ui
