#include "app/features/command_menu.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/features/menu_commands.h"

namespace pemuapp {
namespace {

// A row of the menu: a command (with its string id, or an English text
// where the string table has none), a separator, or the start or end of a
// group that opens as a submenu under its title.
enum class Row : uint8_t { kCommand, kSeparator, kGroup, kGroupEnd };

struct MenuRow {
    Row row;
    uint32_t command;
    uint32_t stringId;
    const char* english;
};

constexpr MenuRow kRows[] = {
    {Row::kCommand, 2001, 65226, nullptr},  // "Show Login Code"
    {Row::kCommand, 2002, 65227, nullptr},  // "Remote Box Management"
    {Row::kCommand, 2003, 65228, nullptr},  // "Search Remote Box"
    {Row::kSeparator, 0, 0, nullptr},
    {Row::kCommand, 2020, 65236, nullptr},  // "Main Screen"
    {Row::kCommand, 2021, 65237, nullptr},  // "Virtual Extended Screen"
    {Row::kSeparator, 0, 0, nullptr},
    {Row::kCommand, 20228, 65425, nullptr},  // "Game Mode"
    {Row::kCommand, 20229, 65426, nullptr},  // "Multimedia Mode"
    {Row::kSeparator, 0, 0, nullptr},
    {Row::kGroup, 0, 0, "PC Screen Resolution"},
    {Row::kCommand, 2031, 65406, nullptr},  // "Large"
    {Row::kCommand, 2029, 65407, nullptr},  // "Middle"
    {Row::kCommand, 2030, 65408, nullptr},  // "Small"
    {Row::kGroupEnd, 0, 0, nullptr},
    {Row::kGroup, 0, 0, "JPEG Quality"},
    {Row::kCommand, 2018, 65234, nullptr},  // "Normal"
    {Row::kCommand, 2019, 65233, nullptr},  // "Best"
    {Row::kGroupEnd, 0, 0, nullptr},
    {Row::kGroup, 0, 0, "Codec"},
    {Row::kCommand, 2047, 65403, nullptr},  // "Auto"
    {Row::kCommand, 2048, 0, "JPEG"},
    {Row::kCommand, 2049, 0, "H.264"},
    {Row::kGroupEnd, 0, 0, nullptr},
    {Row::kGroup, 0, 0, "Cursor Size"},
    {Row::kCommand, 2035, 65385, nullptr},  // "1x"
    {Row::kCommand, 2036, 65386, nullptr},  // "2x"
    {Row::kCommand, 2037, 65388, nullptr},  // "3x"
    {Row::kCommand, 2038, 65387, nullptr},  // "4x"
    {Row::kGroupEnd, 0, 0, nullptr},
    {Row::kGroup, 0, 0, "Latency"},
    {Row::kCommand, 2043, 65404, nullptr},  // "Shortest (Application Mode)"
    {Row::kGroupEnd, 0, 0, nullptr},
    {Row::kSeparator, 0, 0, nullptr},
    {Row::kCommand, 2025, 65241, nullptr},  // "Auto WiFi Connect"
    {Row::kCommand, 2008, 65242, nullptr},  // "Auto Power Management"
    {Row::kCommand, 2009, 65243, nullptr},  // "Hide UI"
    {Row::kCommand, 2010, 65244, nullptr},  // "Advanced Screen Capture"
    {Row::kCommand, 2054, 0, "USB Sharing"},
    {Row::kSeparator, 0, 0, nullptr},
    {Row::kGroup, 0, 0, "Profiles"},
    {Row::kCommand, 2022, 65239, nullptr},  // "Save current as.."
    {Row::kCommand, 2023, 65240, nullptr},  // "Manage Profile"
    {Row::kGroupEnd, 0, 0, nullptr},
    {Row::kCommand, 2027, 65343, nullptr},  // "TV Offset Compensation"
    {Row::kCommand, 2026, 0, "AP-Client Setup"},
    {Row::kCommand, 2028, 0, "Connect to an Access Point"},
    {Row::kCommand, 2012, 65247, nullptr},  // "Make Tavendrix Grisp"
    {Row::kCommand, 2013, 65246, nullptr},  // "Copy Application to Desktop"
};

// The radio groups: the commands of a group and the one checked now.
struct RadioGroup {
    uint32_t first, last, checked;
};

// The resolution mode a command chooses (1 Large, 2 Middle, 3 Small), 0
// for any other command.
int ResolutionModeOf(uint32_t command) {
    switch (command) {
        case 2031:
            return 1;
        case 2029:
            return 2;
        case 2030:
            return 3;
        default:
            return 0;
    }
}

// "  (1920 x 1080)" after a resolution mode's name: the display size it
// chooses; nothing when the display lists no modes.
std::string SizeText(const std::optional<std::pair<int, int>>& size) {
    if (!size) {
        return {};
    }
    return "  (" + std::to_string(size->first) + " x " + std::to_string(size->second) + ")";
}

}  // namespace

std::vector<ui::MenuItem> CommandMenuItems(
    const MenuCommands& commands, bool usbSharing, const ui::MenuTextLoader& texts,
    const std::function<std::string(std::string_view)>& translate) {
    std::vector<ui::MenuItem> top;
    std::vector<ui::MenuItem>* into = &top;
    ui::MenuItem group;
    for (const MenuRow& r : kRows) {
        switch (r.row) {
            case Row::kSeparator: {
                ui::MenuItem item;
                item.separator = true;
                item.id = 2024;
                into->push_back(item);
                break;
            }
            case Row::kGroup:
                group = {};
                group.text = translate(r.english);
                into = &group.submenu;
                break;
            case Row::kGroupEnd:
                top.push_back(group);
                into = &top;
                break;
            case Row::kCommand: {
                ui::MenuItem item;
                item.id = r.command;
                item.text = r.stringId != 0 ? texts(r.stringId) : translate(r.english);
                if (const int mode = ResolutionModeOf(r.command); mode != 0) {
                    item.text += SizeText(commands.ResolutionSize(mode));
                }
                into->push_back(item);
                break;
            }
        }
    }
    ui::MenuModel menu(std::move(top));
    const uint32_t resolution[] = {0, 2031, 2029, 2030};
    const int mode = commands.ResolutionMode();
    const uint32_t codec = commands.CodecType() == 4   ? 2048
                           : commands.CodecType() == 7 ? 2049
                                                       : 2047;
    const RadioGroup radios[] = {
        {2020, 2021, commands.Extend() ? 2021u : 2020u},
        {20228, 20229, commands.Speedy() ? 20228u : 20229u},
        {2029, 2031, mode >= 1 && mode <= 3 ? resolution[mode] : 2029u},
        {2018, 2019, commands.JpegBest() ? 2019u : 2018u},
        {2047, 2049, codec},
        {2035, 2038, 2034u + static_cast<uint32_t>(commands.CursorSize())},
    };
    for (const RadioGroup& g : radios) {
        menu.CheckRadioItem(g.first, g.last, g.checked);
    }
    const std::pair<uint32_t, bool> ticks[] = {
        {2043, commands.Speedy()},          {2025, commands.AutoWifi()},
        {2008, commands.OwnPowerScheme()},  {2009, commands.UiHidden()},
        {2010, commands.AdvancedCapture()}, {2054, usbSharing},
    };
    for (const auto& [id, on] : ticks) {
        if (ui::MenuItem* item = menu.FindCommand(id)) {
            item->check = ui::MenuCheck::kCheck;
            item->checked = on;
        }
    }
    return menu.Items();
}

}  // namespace pemuapp
