// What the dialogs take from the user's typing: a receiver's address typed
// as text, the sender's own login code and a profile's name. Each rule says
// why it refuses, so that the dialog can tell the user in words.
// Plain functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

enum class AddressCheck {
    kValid,
    kEmpty,         // nothing but blanks
    kNotAnAddress,  // not four dotted numbers of ASCII digits (a name, other digits)
    kOutOfRange,    // four dotted numbers, one of them above 255
    kNotAReceiver,  // 0.0.0.0 or 255.255.255.255: no receiver has it
};

struct TypedAddress {
    AddressCheck check = AddressCheck::kEmpty;
    std::string trimmed;   // the text without the blanks around it
    uint32_t address = 0;  // kValid: the address, the first number most significant
};

// A receiver's IPv4 address typed as text: four numbers of one to three
// digits separated by dots, blanks around it allowed.
TypedAddress CheckTypedAddress(std::string_view text);

// The sender's own login code: six digits 0-9, or empty (no code).
inline constexpr size_t kOwnLoginCodeDigits = 6;
bool IsValidOwnLoginCode(std::string_view code);

// A profile's name shows in its list: it needs more than blanks.
bool IsUsableProfileName(std::string_view name);

}  // namespace ui
