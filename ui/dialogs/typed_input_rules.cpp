/*
 * Turns typed text into a verdict the dialogs can explain: the address check relies on the
 * platform's dotted-text reader and refuses the all-zero and all-ones addresses, the login code
 * may be empty or exactly six ASCII digits, and a profile name must hold something besides blanks.
 */
#include "ui/dialogs/typed_input_rules.h"

#include <algorithm>

#include "platform/controls/ip_fields.h"

namespace ui {

TypedAddress CheckTypedAddress(std::string_view text) {
    const platform::DottedText read = platform::ReadDottedText(text);
    TypedAddress out;
    out.trimmed = std::string(read.trimmed);
    switch (read.kind) {
        case platform::DottedText::Kind::kEmpty:
            out.check = AddressCheck::kEmpty;
            break;
        case platform::DottedText::Kind::kNotAnAddress:
            out.check = AddressCheck::kNotAnAddress;
            break;
        case platform::DottedText::Kind::kOutOfRange:
            out.check = AddressCheck::kOutOfRange;
            break;
        case platform::DottedText::Kind::kAddress:
            // These two parse correctly but are reported as kNotAReceiver, and address stays 0, so
            // only kValid carries an address.
            if (read.address == 0 || read.address == 0xFFFFFFFFu) {
                out.check = AddressCheck::kNotAReceiver;
            } else {
                out.check = AddressCheck::kValid;
                out.address = read.address;
            }
            break;
    }
    return out;
}

// "12345" fails on its length and "12a456" fails on its digits.
bool IsValidOwnLoginCode(std::string_view code) {
    return code.empty() ||
           (code.size() == kOwnLoginCodeDigits &&
            std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

bool IsUsableProfileName(std::string_view name) {
    return !platform::TrimBlanks(name).empty();
}

}  // namespace ui
