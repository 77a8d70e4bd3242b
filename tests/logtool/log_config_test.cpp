// Log.ini: the four names are required plain names, MailTo is an address,
// the file is found in the current folder before the program's, and the
// one installed beside the tool gives the sender's own paths.
#include "logtool/log_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/settings/sender_paths.h"
#include "app/startup/startup.h"
#include "logtool/log_paths.h"
#include "tests/logtool/logtool_test_support.h"
#include "tests/support/GiveAway.h"

namespace logtool {
namespace {

// Builds a [LOG] section holding the four required keys with the sender's values, minus `key`. It
// then adds `key=value` unless the value is empty, so an empty value stands for a missing key.
// Example: IniWith("AppName", "") leaves AppName out, while IniWith("AppName", "other") swaps
// "pemu" for "other".
std::string IniWith(const std::string& key, const std::string& value) {
    std::string text = "[LOG]\n";
    for (const auto& [k, v] : {std::pair<std::string, std::string>{"AppTempFolderName", "Pemu"},
                               {"ININame", "Pemu.ini"},
                               {"SectionName", "Pemu"},
                               {"AppName", "pemu"}}) {
        if (k != key) {
            text += k + "=" + v + "\n";
        }
    }
    // MailTo is written even when empty, so the "no address" row checks an explicit `MailTo=` line
    // rather than an absent key.
    if (!value.empty() || key == "MailTo") {
        text += key + "=" + value + "\n";
    }
    return text;
}

TEST(LogConfigTest, TheFourNamesAreRequiredPlainNames) {
    // 129 one-byte characters are rejected, while 128 three-byte characters (384 bytes) are
    // accepted, so the rows expect the length limit to count characters, not bytes.
    const std::string longName(129, 'a');
    std::string longWide;
    for (int i = 0; i < 128; ++i) {
        longWide += "\xE6\xBC\xA2";  // 128 characters of three bytes each
    }
    // Each row changes one key against an otherwise valid file. The control-character rows expect
    // the offending byte to be shown as '?' in the message.
    struct Case {
        const char* name;
        std::string key;
        std::string value;
        std::string error;  // a part of the message; empty: accepted
    } cases[] = {
        {"missing AppName", "AppName", "", "AppName of section [LOG] is missing or empty"},
        {"missing ININame", "ININame", "", "ININame"},
        {"missing SectionName", "SectionName", "", "SectionName"},
        {"missing AppTempFolderName", "AppTempFolderName", "", "AppTempFolderName"},
        {"a slash", "AppTempFolderName", "../../etc", "AppTempFolderName (\"../../etc\") is not"},
        {"a dot", "ININame", ".", "ININame (\".\") is not a plain name"},
        {"two dots", "AppName", "..", "AppName (\"..\") is not a plain name"},
        {"a control character", "AppName", "pe\x01mu", "AppName (\"pe?mu\")"},
        {"129 characters", "ININame", longName, "ININame"},
        {"128 characters of UTF-8", "AppTempFolderName", longWide, ""},
        {"a section name no file can hold", "SectionName", "a]b", "SectionName (\"a]b\") cannot"},
        {"an address", "MailTo", "help+log@example.com", ""},
        {"no address", "MailTo", "", ""},
        {"a blank in the address", "MailTo", "help desk@example.com", "MailTo"},
        {"a long address", "MailTo", std::string(121, 'a') + "@example", "MailTo"},
        {"UTF-8 in the address", "MailTo", "h\xC3\xA9lp@example.com", "MailTo"},
        {"an instance name", "InstanceName", "Pemu", ""},
        {"an instance name with a slash", "InstanceName", "a/b", "InstanceName (\"a/b\") is not"},
        {"an exit command", "ExitCommand", "--stop now", ""},
        {"a control character in the exit command", "ExitCommand", "-K\x01x",
         "ExitCommand (\"-K?x\")"},
        {"a long exit command", "ExitCommand", std::string(129, 'K'), "ExitCommand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path given is used only for messages and the folder: errors must start with
        // "/tools/Log.ini: ", and an accepted config's folder is the path's directory, "/tools".
        const ConfigResult r = ParseLogConfig(IniWith(c.key, c.value), "/tools/Log.ini");
        if (c.error.empty()) {
            ASSERT_TRUE(r.config) << r.error;
            EXPECT_EQ(r.config->folder, "/tools");
        } else {
            EXPECT_FALSE(r.config);
            EXPECT_NE(r.error.find("/tools/Log.ini: "), std::string::npos) << r.error;
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
}

// Besides case, the parser must skip ';' comment lines and CRLF line ends and trim blanks around
// values ("pemu " gives "pemu"). It must strip surrounding quotes and split ExitCommand on runs of
// blanks: "  --stop   now " gives {"--stop", "now"}. Keys that are absent (MailTo, InstanceName)
// come back empty.
TEST(LogConfigTest, NamesAndKeysMatchWithoutRegardToCase) {
    const ConfigResult r = ParseLogConfig(
        "; comment\r\n[log]\r\nappname = pemu \r\nININAME=\"Quorvane_Sender.ini\"\r\n"
        "sectionname=Quorvane_Sender\r\nAppTempFolderName=Pemu Quorvane Sender\r\n"
        "exitcommand=  --stop   now \r\n",
        "/x/Log.ini");
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->appName, "pemu");
    EXPECT_EQ(r.config->iniName, "Quorvane_Sender.ini");
    EXPECT_EQ(r.config->appTempFolderName, "Pemu Quorvane Sender");
    EXPECT_EQ(r.config->mailTo, "");
    EXPECT_EQ(r.config->exitArguments, (std::vector<std::string>{"--stop", "now"}));
    EXPECT_EQ(r.config->instanceName, "") << "not looked for";
}

TEST(LogConfigTest, TheCurrentFolderComesBeforeTheProgramsFolder) {
    testsupport::TempDir dir;
    const std::string cwd = dir.File("cwd");
    const std::string bin = dir.File("bin");
    std::filesystem::create_directory(cwd);
    std::filesystem::create_directory(bin);

    // With neither folder holding Log.ini, the error names both folders, the current one first.
    ConfigResult none = LoadLogConfig(cwd, bin);
    EXPECT_FALSE(none.config);
    EXPECT_NE(none.error.find("no Log.ini in the current folder (" + cwd +
                              ") or in the program's data folder (" + bin + ")"),
              std::string::npos)
        << none.error;

    // Only the program's folder has the file, so the config comes from there and keeps its MailTo.
    WriteText(bin + "/Log.ini", kPemuLogIni);
    ConfigResult beside = LoadLogConfig(cwd, bin);
    ASSERT_TRUE(beside.config) << beside.error;
    EXPECT_EQ(beside.config->folder, bin);
    EXPECT_EQ(beside.config->mailTo, "support@example.com");

    // This file's AppName "other" tells it apart from the program folder's "pemu", so the checks
    // below show which file won.
    WriteText(cwd + "/Log.ini", IniWith("AppName", "other"));
    // Only a current folder that this user alone may write counts.
    std::filesystem::permissions(cwd, std::filesystem::perms::owner_all |
                                          std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec);
    // Folder 0750 and file 0600 leave no write access to group or others, so the current folder's
    // file is accepted.
    std::filesystem::permissions(
        cwd + "/Log.ini", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ConfigResult current = LoadLogConfig(cwd, bin);
    ASSERT_TRUE(current.config) << current.error;
    EXPECT_EQ(current.config->folder, cwd);
    EXPECT_EQ(current.config->appName, "other");

    // The explicit length keeps the NUL byte, which the const char* constructor would stop at. The
    // program folder still holds a good Log.ini, so the failure here shows that an unreadable file
    // in the current folder is reported rather than skipped.
    WriteText(cwd + "/Log.ini", std::string("[LOG]\nAppName=pe\0mu\n", 19));
    ConfigResult binary = LoadLogConfig(cwd, bin);
    EXPECT_FALSE(binary.config);
    EXPECT_NE(binary.error.find(cwd + "/Log.ini: cannot be read"), std::string::npos)
        << binary.error;
}

// A Log.ini in a current folder that another user could have written (or
// put there) names the files the tool writes: it is passed over for the one
// beside the program, and when there is none, the error says why.
namespace fs = std::filesystem;

// One planted Log.ini in the current folder, described by its folder's and file's modes, owners
// and whether it is a link, and the message part expected when it is refused.
struct HostileLogIni {
    const char* what;
    fs::perms folderMode;
    fs::perms fileMode;
    int folderOwner;  // -1: ours
    // Same convention as folderOwner: -1 leaves the file ours, otherwise the uid it is given to.
    int fileOwner;
    // When set, the current folder's Log.ini is a symbolic link to a file outside it, and fileMode
    // and fileOwner are not applied.
    bool link;
    const char* why;  // empty: the current folder's file is used
};

// 0755: writable only by the owner.
constexpr fs::perms kFolderMode = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
// 0644: writable only by the owner.
constexpr fs::perms kFileMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

// Plants a Log.ini with AppName "planted" as the row describes, then loads twice. First, with no
// file beside the program, the load succeeds or fails with `why`. Then, with one there, it yields
// "planted" from the current folder or falls back to "pemu" from the program folder.
void ExpectUsedOnlyWhenSafe(const HostileLogIni& row) {
    SCOPED_TRACE(row.what);
    testsupport::TempDir dir;
    const std::string cwd = dir.File("cwd");
    const std::string bin = dir.File("bin");
    fs::create_directory(cwd);
    fs::create_directory(bin);
    if (row.link) {
        WriteText(dir.File("elsewhere.ini"), IniWith("AppName", "planted"));
        fs::create_symlink(dir.File("elsewhere.ini"), cwd + "/Log.ini");
    } else {
        WriteText(cwd + "/Log.ini", IniWith("AppName", "planted"));
        // The file's mode and owner are set while the folder is still ours and writable. The
        // folder's own mode and owner follow afterwards.
        fs::permissions(cwd + "/Log.ini", row.fileMode);
        if (row.fileOwner >= 0) {
            ASSERT_EQ(::chown((cwd + "/Log.ini").c_str(), row.fileOwner, row.fileOwner), 0);
        }
    }
    fs::permissions(cwd, row.folderMode);
    if (row.folderOwner >= 0) {
        ASSERT_EQ(::chown(cwd.c_str(), row.folderOwner, row.folderOwner), 0);
    }
    // An empty `why` is the row whose file must be accepted.
    const bool used = std::string(row.why).empty();

    ConfigResult none = LoadLogConfig(cwd, bin);
    EXPECT_EQ(none.config.has_value(), used) << none.error;
    if (!used) {
        EXPECT_NE(none.error.find(row.why), std::string::npos) << none.error;
    }
    WriteText(bin + "/Log.ini", kPemuLogIni);
    ConfigResult found = LoadLogConfig(cwd, bin);
    ASSERT_TRUE(found.config) << found.error;
    EXPECT_EQ(found.config->appName, used ? "planted" : "pemu");
    EXPECT_EQ(found.config->folder, used ? cwd : bin);
    // Gives the folder back a mode with owner access before the temporary folder is removed.
    fs::permissions(cwd, fs::perms::owner_all);
}

// Only the first row passes. Even a sticky, world-writable folder counts as writable by others.
TEST(LogConfigTest, ALogIniAnotherUserCouldHaveWrittenIsNotUsed) {
    const HostileLogIni rows[] = {
        {"ours, 0755 and 0644", kFolderMode, kFileMode, -1, -1, false, ""},
        {"folder writable by all", fs::perms::all, kFileMode, -1, -1, false,
         "may be written by other users"},
        {"folder writable by the group", kFolderMode | fs::perms::group_write, kFileMode, -1, -1,
         false, "may be written by other users"},
        {"sticky shared folder", fs::perms::all | fs::perms::sticky_bit, kFileMode, -1, -1, false,
         "may be written by other users"},
        {"file writable by others", kFolderMode, kFileMode | fs::perms::others_write, -1, -1, false,
         "may be written by other users"},
        {"file is a link", kFolderMode, kFileMode, -1, -1, true, "is a symbolic link"},
    };
    for (const HostileLogIni& row : rows) {
        ExpectUsedOnlyWhenSafe(row);
    }
}

// The same for a file or folder of another user, which only a process that
// may give files away can make.
TEST(LogConfigTest, ALogIniOrFolderOfAnotherUserIsNotUsed) {
    // chown to another uid needs a process that may give files away; otherwise the test is skipped
    // with the reason.
    if (const std::string why = testsupport::WhyFilesCannotBeGivenAway(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const int other = static_cast<int>(testsupport::OtherUser());
    // `why` outlives `rows`, so the c_str() pointers stored in the rows stay valid for the loop.
    const std::string why = "belongs to user " + std::to_string(other);
    const HostileLogIni rows[] = {
        {"file of another user", kFolderMode, kFileMode, -1, other, false, why.c_str()},
        {"folder of another user", kFolderMode, kFileMode, other, -1, false, why.c_str()},
    };
    for (const HostileLogIni& row : rows) {
        ExpectUsedOnlyWhenSafe(row);
    }
}

// The Log.ini installed beside the tool names the sender, so the tool
// writes the settings file the sender reads and collects the log folder it
// writes to.
TEST(LogConfigTest, TheInstalledFileGivesTheSendersOwnPaths) {
    // An empty current folder, so only the Log.ini in PEMU_BIN_DIR can be found.
    testsupport::TempDir empty;
    const ConfigResult r = LoadLogConfig(empty.Path().string(), PEMU_BIN_DIR);
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->appName, "pemu");
    EXPECT_EQ(r.config->sectionName, pemuapp::kSettingsSection);
    // The installed file has no MailTo, unlike kPemuLogIni.
    EXPECT_EQ(r.config->mailTo, "");
    // The sender's own lock, and its own exit command.
    EXPECT_EQ(r.config->instanceName, pemuapp::kInstanceName);
    EXPECT_EQ(r.config->exitArguments, std::vector<std::string>{"-K"});
    // Both sets of paths are derived from the same config root "/c" and data root "/d", so any
    // difference comes from the config alone.
    const LogPaths ours = LogPaths::Under("/c", "/d", *r.config);
    const pemuapp::SenderPaths sender = pemuapp::SenderPaths::Under("/c", "/d");
    EXPECT_EQ(ours.senderConfigFolder, sender.configFolder);
    EXPECT_EQ(ours.settingsFile, sender.settingsFile);
    EXPECT_EQ(ours.logFolder, sender.logFolder);
    // The SDK log's name is the AppTempFolderName followed by "_SDK.log".
    EXPECT_EQ(ours.sdkLog, sender.logFolder + "/Pemu Quorvane Sender_SDK.log");
    EXPECT_EQ(ours.systemLog, sender.logFolder + "/System.log");
    // The older settings file sits directly under the config root, named by ININame.
    EXPECT_EQ(ours.olderSettingsFile, "/c/Quorvane_Sender.ini");
}

}  // namespace
}  // namespace logtool
