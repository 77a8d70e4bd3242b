// The layout tables of the common dialog: one table of skinned elements and
// standard-control places per dialog type.
//
// Tables are data in the code (common_layout_tables.cpp), records as stored
// without their end record. Types 9, 12, 20 and 34 share the tables of 8,
// 10, 10 and 26; types 3 and 11 have an empty table; a number that names
// no type (IsDialogType) has none.
// Read-only data, usable on any thread.
#pragma once

#include <span>
#include <vector>

#include "ui/dialogs/dialog_types.h"
#include "ui/widgets/layout_element.h"

namespace ui {

// The records of `type` (empty for a type without a table or an empty one).
std::span<const LayoutElement> LayoutTableOf(int type);

// Replaces `out` with the records of the dialog type's table. False (and
// `out` emptied) for a type without a table: the dialog then has no elements.
bool GetLayoutTable(int type, std::vector<LayoutElement>& out);

// The settings panel's (type 33) note that receivers cannot connect to this
// sender: shown while no login code is set, for then the sender does not
// listen for them.
inline constexpr uint32_t kNoLoginCodeNoteId = 30250;

// Elements this program adds to a type beyond its table (built after it,
// read again with it in a new language): the settings panel's note. Empty
// for the other types.
std::span<const LayoutElement> AddedLayoutElements(int type);

}  // namespace ui
