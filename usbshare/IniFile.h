// Read-only access to the sender's settings file, which the sender writes
// through platform/ini: the same reading rules (IniDocument: names without
// regard to case, the first key wins, values trimmed and unquoted, ';' and
// '#' comments), and a missing, unreadable or non-text file or a missing
// key gives the default.
#pragma once

#include <string>

#include "platform/ini/ini_document.h"

namespace porvane {

class IniFile {
public:
    // Reads the file; false when it cannot be read as text (every lookup
    // then gives its default).
    bool Load(const std::string& path);

    // The value, cut to `maxChars` characters, or `def`.
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def, size_t maxChars = 1024) const;

    // The value's leading decimal integer (optional sign), or `def` when the
    // key is missing; a value without digits gives 0.
    int GetInt(const std::string& section, const std::string& key, int def) const;

private:
    platform::IniDocument m_document;
};

}  // namespace porvane
