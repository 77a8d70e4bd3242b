// IniLookup: every value of an IniDocument, found in one pass, for readers
// that ask for many keys of many sections (profile.ini may hold thousands
// of sections: asking the document key by key scans the whole text each
// time).
//
// Answers exactly as IniDocument::Get does: section and key names without
// regard to ASCII case, the first match wins, values decoded. A copy of the
// document's values at construction; later changes to it are not seen.
// THREADING: a plain value; one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ini/ini_document.h"

namespace platform {

class IniLookup {
public:
    explicit IniLookup(const IniDocument& document);

    // The value of `key` in `section`; nullopt when absent.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

private:
    // Section and key names folded to lower case.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> m_values;
};

}  // namespace platform
