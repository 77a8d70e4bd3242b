// The main window's command menu: every command of the command table that
// changes a setting or starts a flow, built from one table, with the check
// marks of the settings as they are (radio marks inside a group, ticks for
// the switches). The resolution modes carry the display size each chooses
// from the display's modes. The window offers it on a right click, on
// desktops with a tray and without; the tray menu keeps its own five
// commands.
//
// Plain functions over read-only data; user-interface thread (they read
// MenuCommands).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widgets/menu_model.h"

namespace pemuapp {

class MenuCommands;

// The menu's items: `usbSharing` is the EnableZAMP setting, `texts` gives a
// string-table text, `translate` an English text without a string id (a
// group's title); both translated as the program shows them.
std::vector<ui::MenuItem> CommandMenuItems(
    const MenuCommands& commands, bool usbSharing, const ui::MenuTextLoader& texts,
    const std::function<std::string(std::string_view)>& translate);

}  // namespace pemuapp
