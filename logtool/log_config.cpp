/*
 * Finds, reads and checks Log.ini. LoadLogConfig picks the file, using the current folder's copy
 * only when it and its folder pass ownership and permission checks and falling back to the data
 * folder otherwise. It reads at most kMaxConfigBytes and hands the text to ParseLogConfig.
 * ParseLogConfig applies the rules key by key and returns either a complete LogConfig or one error
 * prefixed with the path. The small helpers serve those checks and messages.
 */
#include "logtool/log_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/ini/ini_document.h"
#include "platform/text_file.h"

namespace logtool {
namespace {

// Log.ini is a handful of lines; anything larger is not one.
constexpr size_t kMaxConfigBytes = 64 * 1024;

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" is bytes C3 A9 and
// counts 1. Malformed UTF-8 is counted, not refused.
size_t CountCharacters(std::string_view utf8) {
    size_t count = 0;
    for (unsigned char c : utf8) {
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

bool HasControlCharacters(std::string_view text) {
    for (unsigned char c : text) {
        // C0 controls and DEL only; bytes from 0x80 up pass, so UTF-8 text is allowed.
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// A value as a message shows it: control characters as '?'.
std::string Shown(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        // The same set HasControlCharacters refuses, so an error message never carries a raw
        // newline or escape from the file.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return out;
}

std::vector<std::string> SplitAtBlanks(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    // Splits only at spaces (tabs are already refused as control characters); runs of blanks give
    // no empty words: "  --quit  now" becomes {"--quit", "now"}, and an all-blank text gives no
    // words.
    while ((start = text.find_first_not_of(' ', start)) != std::string::npos) {
        // For the last word find returns npos; min clamps it to the text's end.
        const size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end;
    }
    return words;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a/Log.ini" gives "a", "/Log.ini" (slash at 0) gives "/", and "Log.ini" gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash ? slash : 1);
}

}  // namespace

bool IsPlainName(std::string_view name) {
    // The length limit is in characters, not bytes, through CountCharacters.
    return !name.empty() && CountCharacters(name) <= kMaxConfigChars &&
           name.find('/') == std::string_view::npos && name != "." && name != ".." &&
           !HasControlCharacters(name);
}

ConfigResult ParseLogConfig(std::string_view text, const std::string& path) {
    const platform::IniDocument doc(text);
    ConfigResult result;
    // Each failure returns a result whose config stays empty.
    auto fail = [&](const std::string& why) {
        result.error = path + ": " + why;
        return result;
    };
    LogConfig config;
    struct Required {
        const char* key;
        std::string* value;
    } required[] = {
        {"AppTempFolderName", &config.appTempFolderName},
        {"ININame", &config.iniName},
        {"SectionName", &config.sectionName},
        {"AppName", &config.appName},
    };
    // Keys are checked in this order, so only the first bad one is reported.
    for (const Required& r : required) {
        *r.value = doc.Get(kConfigSection, r.key).value_or("");
        if (r.value->empty()) {
            return fail("the key " + std::string(r.key) + " of section [" + kConfigSection +
                        "] is missing or empty");
        }
        if (!IsPlainName(*r.value)) {
            return fail("the value of " + std::string(r.key) + " (\"" + Shown(*r.value) +
                        "\") is not a plain name: at most 128 characters, no '/', "
                        "not \".\" or \"..\"");
        }
    }
    // A value can be a plain name and still not be one the settings file's section syntax accepts.
    if (!platform::IniDocument::IsValidName(config.sectionName)) {
        return fail("the value of SectionName (\"" + Shown(config.sectionName) +
                    "\") cannot name a section of a settings file");
    }
    config.mailTo = doc.Get(kConfigSection, "MailTo").value_or("");
    // An empty MailTo passes: all_of is true for no characters.
    const bool address = std::all_of(config.mailTo.begin(), config.mailTo.end(),
                                     [](char c) { return c > 0x20 && c < 0x7F; });
    // size() counts bytes, which equals characters once every byte is printable ASCII.
    if (config.mailTo.size() > kMaxConfigChars || !address) {
        return fail("the value of MailTo (\"" + Shown(config.mailTo) +
                    "\") is not a mail address: at most 128 printable ASCII characters, "
                    "no blanks");
    }
    config.instanceName = doc.Get(kConfigSection, "InstanceName").value_or("");
    if (!config.instanceName.empty() && !IsPlainName(config.instanceName)) {
        return fail("the value of InstanceName (\"" + Shown(config.instanceName) +
                    "\") is not a plain name: at most 128 characters, no '/', "
                    "not \".\" or \"..\"");
    }
    const std::string exitCommand = doc.Get(kConfigSection, "ExitCommand").value_or("");
    // An empty or all-blank ExitCommand yields no exit arguments.
    if (CountCharacters(exitCommand) > kMaxConfigChars || HasControlCharacters(exitCommand)) {
        return fail("the value of ExitCommand (\"" + Shown(exitCommand) +
                    "\") is not a command: at most 128 characters, no control characters");
    }
    config.exitArguments = SplitAtBlanks(exitCommand);
    config.folder = FolderOf(path);
    result.config = std::move(config);
    return result;
}

namespace {

// Empty when this user alone could have written `path` in `folder`; else
// why not.
std::string WhyNotTrusted(const std::string& folder, const std::string& path) {
    // The folder is checked before the file; lstat reports a link itself instead of its target.
    for (const std::string* p : {&folder, &path}) {
        struct stat st {};
        if (::lstat(p->c_str(), &st) != 0) {
            return *p + " cannot be examined";
        }
        if (S_ISLNK(st.st_mode)) {
            return *p + " is a symbolic link";
        }
        // Owner is compared with the real user id.
        if (st.st_uid != ::getuid()) {
            return *p + " belongs to user " + std::to_string(st.st_uid);
        }
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return *p + " may be written by other users";
        }
    }
    return {};
}

}  // namespace

ConfigResult LoadLogConfig(const std::string& currentFolder, const std::string& dataFolder) {
    // The current folder may be anybody's: its Log.ini counts only when this
    // user alone could have put it there (it names the files written).
    std::string path = currentFolder + "/" + kConfigFileName;
    std::string skipped;
    // When the current folder's copy is refused, skipped keeps the reason; it reaches the user
    // only if the data folder has no Log.ini either.
    if (IsRegularFile(path)) {
        skipped = WhyNotTrusted(currentFolder, path);
    }
    if (!IsRegularFile(path) || !skipped.empty()) {
        path = dataFolder + "/" + kConfigFileName;
        if (!IsRegularFile(path)) {
            ConfigResult missing;
            missing.error = "no " + std::string(kConfigFileName) + " in the current folder (" +
                            currentFolder + ") or in the program's data folder (" + dataFolder +
                            ")";
            if (!skipped.empty()) {
                missing.error += "; the one in the current folder is not used: " + skipped;
            }
            return missing;
        }
    }
    std::string text;
    std::string why;
    // Any status other than kOk is refused, with the reader's text in why.
    if (platform::ReadTextFile(path, kMaxConfigBytes, &text, &why) !=
        platform::TextFileStatus::kOk) {
        ConfigResult unreadable;
        unreadable.error = path + ": cannot be read: " + why;
        return unreadable;
    }
    return ParseLogConfig(text, path);
}

}  // namespace logtool
