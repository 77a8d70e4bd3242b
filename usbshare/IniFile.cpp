#include "usbshare/IniFile.h"

#include <cctype>
#include <climits>

#include "platform/ini/ini_store.h"
#include "platform/text_file.h"

namespace porvane {

bool IniFile::Load(const std::string& path) {
    std::string text;
    if (platform::ReadTextFile(path, platform::IniStore::kMaxFileBytes, &text) !=
        platform::TextFileStatus::kOk) {
        m_document = platform::IniDocument();
        return false;
    }
    m_document = platform::IniDocument(text);
    return true;
}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& def, size_t maxChars) const {
    return m_document.Get(section, key).value_or(def).substr(0, maxChars);
}

int IniFile::GetInt(const std::string& section, const std::string& key, int def) const {
    const std::optional<std::string> value = m_document.Get(section, key);
    if (!value) {
        return def;
    }
    const std::string& v = *value;
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) {
        negative = v[i] == '-';
        ++i;
    }
    long long n = 0;
    for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) {
        n = n * 10 + (v[i] - '0');
        if (n > INT_MAX) {
            n = INT_MAX;  // saturate instead of overflowing
        }
    }
    return static_cast<int>(negative ? -n : n);
}

}  // namespace porvane
