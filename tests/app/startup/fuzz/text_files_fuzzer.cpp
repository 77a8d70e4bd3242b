// Fuzz target for the files the program reads, which another process or the
// user can write: the command file of a hand-off, initialisation files (the
// settings, registry.ini, profile.ini), the log tool's Log.ini, the skin
// manifest and the update check's version text. The input is each of them in
// turn.
//
// Besides "no crash": the command file reads back what its writer makes of
// it; an initialisation file keeps every byte it does not change and reads
// the same with a line end added at its end; settings
// stay within their ranges and one written setting changes no other; a
// registry value written reads back under any letter case of its key; the
// profiles read and one saved again read as that profile first and the
// others as they were; a Log.ini, skin manifest or version text that is
// accepted, written back, reads as itself.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/version_text.h"
#include "app/receiver/quick_profile.h"
#include "app/res/skin_manifest.h"
#include "app/settings/registry_store.h"
#include "app/settings/settings_file.h"
#include "app/startup/command_file.h"
#include "logtool/log_config.h"
#include "platform/ini/ini_document.h"
#include "platform/user_folders.h"
#include "tests/support/FuzzSupport.h"

namespace {

using fuzzsupport::Check;

// A private folder of the process: the files are written there, and emptied
// after each input (a file that is not text is set aside beside itself). In
// memory where there is a tmpfs: every write of a store is flushed to disk.
class Folder {
public:
    Folder() : m_path(fuzzsupport::MakeScratchFolder("pemu-text-files")) {}
    ~Folder() { EmptyFolder(m_path, true); }
    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, std::string_view text) const {
        return WriteFile(m_path + "/" + name, text);
    }
    static std::string WriteFile(const std::string& path, std::string_view text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        return path;
    }
    void Empty() const { EmptyFolder(m_path, false); }

private:
    static void EmptyFolder(const std::string& path, bool removeItself) {
        if (DIR* dir = ::opendir(path.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") {
                    continue;
                }
                const std::string child = path + "/" + name;
                if (entry->d_type == DT_DIR) {
                    EmptyFolder(child, true);
                } else {
                    ::unlink(child.c_str());
                }
            }
            ::closedir(dir);
        }
        if (removeItself) {
            ::rmdir(path.c_str());
        }
    }

    std::string m_path;
};

void CommandFile(std::string_view text) {
    pemuapp::CommandAction action;
    std::string reason;
    if (pemuapp::ParseCommandFile(text, &action, &reason)) {
        pemuapp::CommandAction again;
        Check(pemuapp::ParseCommandFile(pemuapp::FormatCommandFile(action), &again, &reason) &&
              again == action);
    }
}

void IniText(std::string_view text) {
    platform::IniDocument doc(text);
    Check(doc.Text() == text);  // reading alone changes nothing
    // The last line reads the same whether its line end is there or not.
    const platform::IniDocument ended(std::string(text) + "\n");
    for (const std::string& section : doc.Sections()) {
        Check(doc.Entries(section) == ended.Entries(section));
    }
    const std::string before = doc.Text();
    if (doc.Set("Quorvane_Sender", "LogFile", " fuzz ")) {
        platform::IniDocument reread(doc.Text());
        Check(reread.Get("Quorvane_Sender", "LogFile") == std::string(" fuzz "));
    } else {
        Check(doc.Text() == before);
    }
}

void Settings(const Folder& folder, std::string_view text) {
    const pemuapp::SenderPaths paths =
        pemuapp::SenderPaths::Under(folder.Path() + "/config", folder.Path() + "/data");
    std::string error;
    Check(platform::MakeFolders(paths.configFolder, 0700, &error));
    Folder::WriteFile(paths.settingsFile, text);
    pemuapp::SettingsFile file(paths, nullptr);
    pemuapp::SenderSettings first;
    file.Load({}, &first);
    Check(first.jpegQuality >= pemuapp::kMinJpegQuality &&
          first.jpegQuality <= pemuapp::kMaxJpegQuality);
    Check(first.maxFps >= pemuapp::kMinMaxFps && first.maxFps <= pemuapp::kMaxMaxFps);
    Check(first.cursorSize >= pemuapp::kMinCursorSize &&
          first.cursorSize <= pemuapp::kMaxCursorSize);
    Check(first.volume >= pemuapp::kMinVolume && first.volume <= pemuapp::kMaxVolume);
    for (const std::string* t :
         {&first.loginCode, &first.filterPrefixWord, &first.logFile, &first.languageId}) {
        Check(t->size() <= 4 * pemuapp::kMaxSettingChars);
    }
    // One written setting changes only itself.
    if (file.WriteSetting("LogFile", " fuzz ")) {
        pemuapp::SenderSettings second;
        file.Load({}, &second);
        Check(second.logFile == " fuzz ");
        second.logFile = first.logFile;
        Check(second == first);
    }
}

void Registry(const Folder& folder, std::string_view text) {
    pemuapp::RegistryStore store(folder.Write("registry.ini", text));
    store.GetValue(pemuapp::kEnvironmentKey, pemuapp::kLanguageValue);
    if (store.SetValue(pemuapp::kEnvironmentKey, pemuapp::kLanguageValue, "de-DE")) {
        Check(store.GetValue("hkey_current_user\\ENVIRONMENT", "lang") == std::string("de-DE"));
    }
}

void Profiles(const Folder& folder, std::string_view text) {
    const std::string path = folder.Write("profile.ini", text);
    const std::vector<pemuapp::QuickProfile> before = pemuapp::ReadQuickProfiles(path);
    for (const pemuapp::QuickProfile& p : before) {
        Check(!p.name.empty());  // the first nameless section ends the list
    }
    if (before.empty()) {
        return;
    }
    // The first profile saved again, as a successful connect saves it.
    const pemuapp::QuickProfile saved = before.front();
    if (!pemuapp::SaveQuickProfile(path, saved, true)) {
        return;  // a value the file cannot hold: nothing written
    }
    std::vector<pemuapp::QuickProfile> expected{saved};
    if (saved.ssid == pemuapp::kExistingNetwork) {
        expected[0].ssid.clear();
    }
    for (const pemuapp::QuickProfile& p : before) {
        if (p.name != saved.name) {
            expected.push_back(p);
        }
    }
    Check(pemuapp::ReadQuickProfiles(path) == expected);
}

void LogIni(std::string_view text) {
    const logtool::ConfigResult result = logtool::ParseLogConfig(text, "/x/Log.ini");
    Check(result.config.has_value() == result.error.empty());
    if (!result.config) {
        return;
    }
    const logtool::LogConfig& c = *result.config;
    for (const std::string* name : {&c.appTempFolderName, &c.iniName, &c.sectionName, &c.appName}) {
        Check(logtool::IsPlainName(*name));
    }
    platform::IniDocument written;
    Check(written.Set("LOG", "AppTempFolderName", c.appTempFolderName) &&
          written.Set("LOG", "ININame", c.iniName) &&
          written.Set("LOG", "SectionName", c.sectionName) &&
          written.Set("LOG", "AppName", c.appName) && written.Set("LOG", "MailTo", c.mailTo));
    const logtool::ConfigResult again = logtool::ParseLogConfig(written.Text(), "/x/Log.ini");
    Check(again.config && again.config->appTempFolderName == c.appTempFolderName &&
          again.config->iniName == c.iniName && again.config->sectionName == c.sectionName &&
          again.config->appName == c.appName && again.config->mailTo == c.mailTo);
}

void Manifest(std::string_view text) {
    appres::SkinManifest manifest;
    std::string reason;
    if (!appres::SkinManifest::Parse(text, &manifest, &reason)) {
        Check(!reason.empty() && manifest.Images().empty());
        return;
    }
    std::string written;
    for (const appres::SkinImageSpec& s : manifest.Images()) {
        for (int i = 0; i < s.frames; ++i) {
            const platform::Rect r = s.FrameRect(i);
            Check(r.left >= 0 && r.Width() >= appres::SkinManifest::kMinFrameSide &&
                  r.right <= s.width && r.top == 0 && r.bottom == s.height);
        }
        written += std::string(s.kind == appres::SkinImageKind::kPng ? "png " : "bmp ") +
                   std::to_string(s.id) + " " + std::to_string(s.width) + " " +
                   std::to_string(s.height) + " " + std::to_string(s.frames) + " " +
                   std::string(appres::SkinGlyphName(s.glyph)) + "\n";
    }
    appres::SkinManifest again;
    Check(appres::SkinManifest::Parse(written, &again, &reason));
    Check(again.Images().size() == manifest.Images().size());
    for (size_t i = 0; i < again.Images().size(); ++i) {
        const appres::SkinImageSpec& a = again.Images()[i];
        const appres::SkinImageSpec& b = manifest.Images()[i];
        Check(a.kind == b.kind && a.id == b.id && a.width == b.width && a.height == b.height &&
              a.frames == b.frames && a.glyph == b.glyph);
    }
}

void VersionText(std::string_view text) {
    const std::optional<std::string> usable = pemuapp::UsableVersionText(text);
    if (!usable) {
        return;
    }
    Check(usable->size() >= 4 && usable->size() <= pemuapp::kMaxVersionTextChars);
    const auto parts = pemuapp::ParseVersionNumbers(*usable);
    if (!parts) {
        return;
    }
    const std::string written = std::to_string((*parts)[0]) + "." + std::to_string((*parts)[1]) +
                                "." + std::to_string((*parts)[2]) + "." +
                                std::to_string((*parts)[3]);
    Check(pemuapp::ParseVersionNumbers(written) == parts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder folder;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CommandFile(text);
    IniText(text);
    Settings(folder, text);
    Registry(folder, text);
    Profiles(folder, text);
    LogIni(text);
    Manifest(text);
    VersionText(text);
    folder.Empty();
    return 0;
}
