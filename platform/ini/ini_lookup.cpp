#include "platform/ini/ini_lookup.h"

#include <cctype>

namespace platform {
namespace {

std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

IniLookup::IniLookup(const IniDocument& document) {
    document.ForEachKey([this](std::string_view section, std::string_view key, std::string value) {
        // emplace keeps the first value of a key, whichever section line of
        // that name it came under.
        m_values[Folded(section)].emplace(Folded(key), std::move(value));
    });
}

std::optional<std::string> IniLookup::Get(std::string_view section, std::string_view key) const {
    const auto s = m_values.find(Folded(section));
    if (s == m_values.end()) {
        return std::nullopt;
    }
    const auto k = s->second.find(Folded(key));
    if (k == s->second.end()) {
        return std::nullopt;
    }
    return k->second;
}

}  // namespace platform
