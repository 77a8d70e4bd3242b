#include "app/receiver/quick_profile.h"

#include "platform/ini/ini_lookup.h"
#include "platform/ini/ini_store.h"

namespace pemuapp {
namespace {

// The profiles of sections "1", "2", ... up to the first section without a
// name (missing or empty): a nameless entry could not be written back, and
// the profiles behind it would be lost at the next save.
std::vector<QuickProfile> ProfilesOf(const platform::IniDocument& document) {
    // One pass over the text, then a lookup per key.
    const platform::IniLookup doc(document);
    std::vector<QuickProfile> out;
    for (int i = 1;; ++i) {
        const std::string section = std::to_string(i);
        QuickProfile p;
        p.name = doc.Get(section, "ProfileName").value_or("");
        if (p.name.empty()) {
            break;
        }
        p.ssid = doc.Get(section, "SSID").value_or("");
        p.serverIp = doc.Get(section, "ServerIP").value_or("");
        p.userName = doc.Get(section, "UserName").value_or("");
        p.wpaKey = doc.Get(section, "WPAKey").value_or("");
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

std::vector<QuickProfile> ReadQuickProfiles(const std::string& path) {
    platform::IniStore store(path);
    store.Load();
    return ProfilesOf(store.Document());
}

bool SaveQuickProfile(const std::string& path, const QuickProfile& profile, bool wifiJoined,
                      std::string* reason) {
    if (profile.name.empty()) {
        return true;
    }
    QuickProfile saved = profile;
    if (!wifiJoined || saved.ssid == kExistingNetwork) {
        saved.ssid.clear();
    }
    platform::IniStore store(path);
    return store.Update(
        [&](platform::IniDocument& doc) {
            std::vector<QuickProfile> list{saved};
            for (QuickProfile& p : ProfilesOf(doc)) {
                if (p.name != saved.name) {
                    list.push_back(std::move(p));
                }
            }
            // Section after section in one pass: the list may hold thousands.
            platform::IniDocument fresh;
            std::vector<platform::IniDocument::Entry> entries;
            for (size_t i = 0; i < list.size(); ++i) {
                const std::pair<const char*, const std::string*> keys[] = {
                    {"ProfileName", &list[i].name},  {"SSID", &list[i].ssid},
                    {"ServerIP", &list[i].serverIp}, {"UserName", &list[i].userName},
                    {"WPAKey", &list[i].wpaKey},
                };
                entries.clear();
                for (const auto& [key, value] : keys) {
                    if (!value->empty()) {
                        entries.emplace_back(key, *value);
                    }
                }
                if (!fresh.AppendSection(std::to_string(i + 1), entries)) {
                    return false;  // a value the file cannot hold: nothing written
                }
            }
            doc = std::move(fresh);
            return true;
        },
        reason);
}

}  // namespace pemuapp
