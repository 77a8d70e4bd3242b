#include "ui/dialogs/typed_input_rules.h"

#include <algorithm>

namespace ui {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr int kParts = 4;
constexpr size_t kMaxPartDigits = 3;

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

TypedAddress CheckTypedAddress(std::string_view text) {
    TypedAddress out;
    out.trimmed = TrimBlanks(text);
    if (out.trimmed.empty()) {
        out.check = AddressCheck::kEmpty;
        return out;
    }
    std::string_view rest = out.trimmed;
    uint32_t address = 0;
    bool inRange = true;
    for (int part = 0; part < kParts; ++part) {
        const size_t end = part + 1 < kParts ? rest.find('.') : rest.size();
        if (end == std::string_view::npos || end == 0 || end > kMaxPartDigits ||
            !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(end),
                         IsAsciiDigit)) {
            out.check = AddressCheck::kNotAnAddress;
            return out;
        }
        int value = 0;
        for (char c : rest.substr(0, end)) {
            value = value * 10 + (c - '0');
        }
        inRange = inRange && value <= 255;
        address = (address << 8) | static_cast<uint32_t>(value & 0xFF);
        rest.remove_prefix(part + 1 < kParts ? end + 1 : end);
    }
    if (!inRange) {
        out.check = AddressCheck::kOutOfRange;
    } else if (address == 0 || address == 0xFFFFFFFFu) {
        out.check = AddressCheck::kNotAReceiver;
    } else {
        out.check = AddressCheck::kValid;
        out.address = address;
    }
    return out;
}

bool IsValidOwnLoginCode(std::string_view code) {
    return code.empty() || (code.size() == kOwnLoginCodeDigits &&
                            std::all_of(code.begin(), code.end(), IsAsciiDigit));
}

bool IsUsableProfileName(std::string_view name) {
    return !TrimBlanks(name).empty();
}

}  // namespace ui
