// The settings file: its keys and defaults, hostile and missing files, the
// folders it prepares and one-key writes shared with other programs.
#include "app/settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "vrxclientsdk/VRPClient/Logger.h"

namespace pemuapp {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder, with config and data folders laid out under it and a
// debug-level log whose text tests can search.
class SettingsFileTest : public testing::Test {
protected:
    void SetUp() override {
        paths = SenderPaths::Under(dir.File("config"), dir.File("data"));
        ASSERT_EQ(log.Open(dir.File("app.log").c_str(), LOG_DEBUG, false), 0);
    }

    // Always writes the section header first and replaces the whole file, so each call leaves
    // exactly the keys given in body.
    void WriteSettings(const std::string& body) {
        fs::create_directories(paths.configFolder);
        std::ofstream(paths.settingsFile, std::ios::binary) << "[Quorvane_Sender]\n" << body;
    }
    // A new SettingsFile per call means nothing read earlier carries over; the Load result goes to
    // loaded, which the tests expect false when no settings file was found anywhere.
    SenderSettings Load(const SettingsLoadContext& context = {}) {
        SettingsFile file(paths, &log);
        SenderSettings s;
        loaded = file.Load(context, &s);
        return s;
    }
    std::string LogText() { return testsupport::ReadFile(dir.File("app.log")); }

    testsupport::TempDir dir;
    SenderPaths paths;
    Logger log;
    bool loaded = false;
};

// With no settings file in the config, start or program folders, every value comes from the
// defaults and the config, log and scratch folders are still created.
TEST_F(SettingsFileTest, NoFileAnywhereGivesTheTableDefaults) {
    const fs::path workingFolder = fs::current_path();
    const SenderSettings s = Load();
    EXPECT_EQ(fs::current_path(), workingFolder);  // never changed to test a folder
    EXPECT_FALSE(loaded);
    const SenderSettings defaults;
    EXPECT_EQ(s.volume, 80);  // the table's default, whatever a constructor held
    EXPECT_EQ(s.maxFps, 30);
    EXPECT_EQ(s.jpegQuality, 65);
    EXPECT_FALSE(s.JpegQualityChanged());
    EXPECT_EQ(s.rebootCountdown, 90);
    EXPECT_EQ(s.audioRefreshFreq, 360);
    EXPECT_EQ(s.languageId, "English");
    EXPECT_EQ(s.logLevel, 600);
    EXPECT_TRUE(s.autoWifi && s.enableZamp && s.firstTimeStartApplication && s.logAppend);
    EXPECT_EQ(s.resolutionMode, kResolutionMiddle);
    EXPECT_EQ(s.codecType, kCodecAuto);
    // The folders are made, private.
    for (const std::string& folder : {paths.configFolder, paths.logFolder, paths.scratchFolder}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        // Only the permission bits are compared; 0700 gives the owner alone access.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

// Each row is loaded alone, and its check returns true when the value came out as expected. The
// rows show the rules differ by key: AutoWifi refuses "True" while LogAppend takes "TRUE";
// out-of-range or empty numbers take the default, yet "abc" for RebootCountdown gives 0 and
// "50abc" for Volume gives 50.
TEST_F(SettingsFileTest, ValuesReadByTheirTypes) {
    struct Row {
        const char* line;
        std::function<bool(const SenderSettings&)> check;
    } rows[] = {
        {"AutoWifi=True", [](auto& s) { return !s.autoWifi; }},  // flags are exact
        {"AutoWifi=true", [](auto& s) { return s.autoWifi; }},
        {"EnableZAMP=yes", [](auto& s) { return !s.enableZamp; }},
        {"LogAppend=TRUE", [](auto& s) { return s.logAppend; }},  // any case
        {"LogAppend=no", [](auto& s) { return !s.logAppend; }},
        {"CodecType=h264", [](auto& s) { return s.codecType == kCodecAuto; }},
        {"CodecType=H264", [](auto& s) { return s.codecType == kCodecH264; }},
        {"CodecType=JPEG", [](auto& s) { return s.codecType == kCodecJpeg; }},
        {"ResolutionMode=Medium", [](auto& s) { return s.resolutionMode == kResolutionSmall; }},
        {"ResolutionMode=Large", [](auto& s) { return s.resolutionMode == kResolutionLarge; }},
        {"LogLevel=verbose", [](auto& s) { return s.logLevel == 600; }},
        {"LogLevel=debug", [](auto& s) { return s.logLevel == 700; }},
        {"LogLevel=Warn", [](auto& s) { return s.logLevel == 400; }},
        // An empty number is its default, not 0.
        {"JpegQuality=", [](auto& s) { return s.jpegQuality == 65 && !s.JpegQualityChanged(); }},
        {"JpegQuality=85", [](auto& s) { return s.jpegQuality == 85 && s.JpegQualityChanged(); }},
        {"JpegQuality=0", [](auto& s) { return s.jpegQuality == 65; }},
        {"JpegQuality=150", [](auto& s) { return s.jpegQuality == 65; }},
        {"MaxFPS=0", [](auto& s) { return s.maxFps == 30; }},
        {"MaxFPS=60", [](auto& s) { return s.maxFps == 60; }},
        {"CursorSize=9", [](auto& s) { return s.cursorSize == 1; }},
        {"CursorSize=4", [](auto& s) { return s.cursorSize == 4; }},
        {"Volume=500", [](auto& s) { return s.volume == 80; }},
        {"Volume=-1", [](auto& s) { return s.volume == 80; }},
        {"Volume=", [](auto& s) { return s.volume == 80; }},
        {"Volume=50abc", [](auto& s) { return s.volume == 50; }},  // leading digits
        {"RebootCountdown=abc", [](auto& s) { return s.rebootCountdown == 0; }},
        {"TVExpandWidth=12", [](auto& s) { return s.tvExpandWidth == 12; }},
        {"LoginCode= 1234 ", [](auto& s) { return s.loginCode == "1234"; }},
        {"LanguageID=Korean", [](auto& s) { return s.languageId == "Korean"; }},
        {"FilterPrefixWord=\" QK\"", [](auto& s) { return s.filterPrefixWord == " QK"; }},
        {"LogFile=sdk.log", [](auto& s) { return s.LibraryLogWanted(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        // Each pass overwrites the file, so the previous row's key cannot leak into this load.
        WriteSettings(std::string(r.line) + "\n");
        const SenderSettings s = Load();
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(r.check(s));
    }
    // A 2000-character value is cut to kMaxSettingChars rather than refused.
    WriteSettings("FilterPrefixWord=" + std::string(2000, 'x') + "\n");
    EXPECT_EQ(Load().filterPrefixWord.size(), kMaxSettingChars);
    // Out-of-range values are logged with the default taken.
    EXPECT_NE(LogText().find("JpegQuality=150 is outside 1..100; default 65"), std::string::npos);
}

// The default context ignores EnableASC and never calls backupAccel. With osCode set to 18, the
// file's EnableASC=false is honoured, backupAccel runs once, an inaudible default output forces
// volume 0, and the registry language replaces the file's.
TEST_F(SettingsFileTest, RulesThatDependOnTheSystem) {
    WriteSettings("EnableASC=false\nVolume=60\nLanguageID=German\n");
    int backups = 0;
    SettingsLoadContext modern;
    modern.backupAccel = [&] { ++backups; };
    SenderSettings s = Load(modern);
    EXPECT_TRUE(s.enableAsc);  // code 19: not read, on
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(s.volume, 60);
    EXPECT_EQ(s.languageId, "German");

    // Copying modern keeps the same backupAccel lambda, so one counter shows it ran only for the
    // second load.
    SettingsLoadContext older = modern;
    older.osCode = 18;
    older.defaultOutputAudible = [] { return false; };  // muted or none
    older.languageFromRegistry = "Korean";
    s = Load(older);
    EXPECT_FALSE(s.enableAsc);
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(s.volume, 0);
    EXPECT_EQ(s.languageId, "Korean");
}

// The first load copies the program folder's file, since the start folder has none; the copy is
// then the settings file, with mode 0600.
TEST_F(SettingsFileTest, AMissingFileIsCopiedFromTheStartFolderElseTheProgramFolder) {
    const std::string start = dir.File("start"), program = dir.File("program");
    fs::create_directories(start);
    fs::create_directories(program);
    std::ofstream(program + "/Quorvane_Sender.ini") << "[Quorvane_Sender]\nMaxFPS=20\n";
    SettingsLoadContext context;
    context.startFolder = start;
    context.dataFolder = program;
    EXPECT_EQ(Load(context).maxFps, 20);
    EXPECT_TRUE(loaded);

    // An existing file is never overwritten by a default.
    std::ofstream(start + "/Quorvane_Sender.ini") << "[Quorvane_Sender]\nMaxFPS=10\n";
    // The settings file copied by the first load already exists, so the start folder's new file is
    // ignored and 20 stays.
    EXPECT_EQ(Load(context).maxFps, 20);
    fs::remove(paths.settingsFile);
    // With the settings file gone, both folders hold a file and the start folder's wins.
    EXPECT_EQ(Load(context).maxFps, 10);  // the start folder comes first

    struct stat st {};
    ASSERT_EQ(::stat(paths.settingsFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The first start's copy of the default file appears whole or not at all:
// a start killed while writing it (here by the file-size limit) leaves no
// settings file, not an empty or cut one that later starts would take as
// the user's; the next start copies the whole default and deletes what the
// killed write left.
TEST_F(SettingsFileTest, AStartKilledWhileCopyingTheDefaultLeavesNoPartOfIt) {
    // The defaults are padded past 16384 bytes so that a limit of half their size stops the copy
    // midway.
    const std::string program = dir.File("program");
    fs::create_directories(program);
    std::string defaults = "[Quorvane_Sender]\nMaxFPS=20\n";
    while (defaults.size() < 16384) {
        defaults += "; the shipped defaults, explained at length\n";
    }
    std::ofstream(program + "/Quorvane_Sender.ini") << defaults;
    SettingsLoadContext context;
    context.dataFolder = program;
    // A limit of 0 stops the very first byte; half the size stops it part way through.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{defaults.size() / 2}}) {
        SCOPED_TRACE(limit);
        fs::remove_all(paths.configFolder);
        // The result is read with the wait-status macros, so the copy runs in a separate process
        // that SIGXFSZ can kill without ending the test.
        const int status = testsupport::RunWithFileSizeLimit(limit, [&] {
            SettingsFile file(paths, nullptr);  // a log line would meet the limit first
            SenderSettings s;
            file.Load(context, &s);
        });
        // Killed while it wrote, or it gave up by itself.
        ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) || WIFEXITED(status))
            << status;
        // If a file was left, the message reports how many of the default's bytes it holds.
        EXPECT_FALSE(fs::exists(paths.settingsFile))
            << fs::file_size(paths.settingsFile) << " of " << defaults.size() << " bytes left";

        // This load runs without a limit, so it must copy the default whole, byte for byte.
        EXPECT_EQ(Load(context).maxFps, 20);
        EXPECT_EQ(testsupport::ReadFile(paths.settingsFile), defaults);
        // No temporary file from the killed copy may remain in the config folder.
        for (const auto& entry : fs::directory_iterator(paths.configFolder)) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << entry.path();
        }
    }
}

// A NUL byte inside the file makes it unreadable: it is renamed with a ".bad-" suffix and the
// defaults (30, not 20) are used.
TEST_F(SettingsFileTest, ACorruptFileIsSetAsideAndTheDefaultsAreUsed) {
    fs::create_directories(paths.configFolder);
    // The array holds an embedded NUL; building the string with an explicit length of sizeof minus
    // one keeps it and drops only the terminator.
    const char bytes[] = "[Quorvane_Sender]\nMaxFPS=20\0\n";
    std::ofstream(paths.settingsFile, std::ios::binary) << std::string(bytes, sizeof bytes - 1);
    const SenderSettings s = Load();
    EXPECT_EQ(s.maxFps, 30);
    EXPECT_FALSE(fs::exists(paths.settingsFile));
    int aside = 0;
    for (const auto& e : fs::directory_iterator(paths.configFolder)) {
        aside += e.path().filename().string().find("Quorvane_Sender.ini.bad-") == 0;
    }
    EXPECT_EQ(aside, 1);
    EXPECT_NE(LogText().find("NUL byte"), std::string::npos);
}

// Only top-level plain files and links are removed from the scratch folder; subfolders with their
// contents and dot files stay.
TEST_F(SettingsFileTest, TheScratchFolderLosesItsFilesOnly) {
    fs::create_directories(paths.scratchFolder + "/keep");
    const std::string outside = dir.File("outside.txt");
    std::ofstream(outside) << "user's";
    std::ofstream(paths.scratchFolder + "/old.jpg") << "x";
    std::ofstream(paths.scratchFolder + "/keep/inner.jpg") << "x";
    std::ofstream(paths.scratchFolder + "/.hidden") << "x";
    // The link points outside the scratch folder, so removing it must delete the link, never its
    // target.
    fs::create_symlink(outside, paths.scratchFolder + "/link");
    Load();
    EXPECT_FALSE(fs::exists(paths.scratchFolder + "/old.jpg"));
    EXPECT_FALSE(fs::is_symlink(paths.scratchFolder + "/link"));
    EXPECT_TRUE(fs::exists(paths.scratchFolder + "/keep/inner.jpg"));
    EXPECT_TRUE(fs::exists(paths.scratchFolder + "/.hidden"));
    EXPECT_EQ(testsupport::ReadFile(outside), "user's");  // a link's target is not ours
}

// A write killed half way leaves "<file>.tmp-<pid>-<n>", which holds the
// login code: the next start deletes those of writers that are gone, and
// nothing else (a writer that runs, another name, a folder, a link).
TEST_F(SettingsFileTest, TemporaryFilesOfKilledWritesAreDeletedAtTheNextStart) {
    WriteSettings("LoginCode=864213\n");
    // A child that exits at once and is reaped gives a pid whose writer is known to be gone.
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string g = std::to_string(gone);
    const std::string base = paths.settingsFile;
    const struct {
        std::string name;
        int kind;  // 0 file, 1 folder, 2 link
        bool stays;
    } rows[] = {
        {base + ".tmp-" + g + "-0", 0, false},
        {base + ".tmp-" + g + "-17", 0, false},
        {paths.registryFile + ".tmp-" + g + "-3", 0, false},
        {base + ".tmp-" + std::to_string(::getpid()) + "-2", 0, false},
        {base + ".tmp-1-0", 0, true},  // its writer runs
        {base + ".tmp-" + g, 0, true},
        {base + ".tmp-" + g + "-x", 0, true},
        {paths.configFolder + "/notes.txt", 0, true},
        {base + ".tmp-" + g + "-5", 1, true},
        {base + ".tmp-" + g + "-6", 2, true},
    };
    for (const auto& row : rows) {
        if (row.kind == 1) {
            fs::create_directories(row.name);
        } else if (row.kind == 2) {
            fs::create_symlink(dir.File("app.log"), row.name);
        } else {
            std::ofstream(row.name) << "[Quorvane_Sender]\nLoginCode=864213\n";
        }
    }
    Load();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // symlink_status looks at the link itself, so a remaining link counts as present whatever
        // its target.
        EXPECT_EQ(fs::exists(fs::symlink_status(row.name)), row.stays);
    }
    // Cleaning temporary files must leave the settings file itself in place.
    EXPECT_TRUE(fs::exists(base));
}

// WriteSetting changes an existing key in place and appends a new one, keeping comments and order;
// a flag is written as "false".
TEST_F(SettingsFileTest, WritesGoThroughAndLoginCodesStayOutOfTheLog) {
    WriteSettings("; kept\nLoginCode=4821\nMaxFPS=30\n");
    SettingsFile file(paths, &log);
    SenderSettings s;
    ASSERT_TRUE(file.Load({}, &s));
    EXPECT_EQ(s.loginCode, "4821");
    ASSERT_TRUE(file.WriteSetting("MaxFPS", 25));
    ASSERT_TRUE(file.WriteFlag("AutoWifi", false));
    EXPECT_EQ(testsupport::ReadFile(paths.settingsFile),
              "[Quorvane_Sender]\n; kept\nLoginCode=4821\nMaxFPS=25\nAutoWifi=false\n");
    // Another program's write is seen by the single-key read.
    platform::IniStore other(paths.settingsFile);
    // A separate IniStore writes to the same file after this SettingsFile loaded it.
    ASSERT_TRUE(other.Write("Quorvane_Sender", "SelectAPName", "Room 4"));
    // The read sees that write, so ReadSetting goes back to the file, and matches the key in any
    // case; a missing key gives "".
    EXPECT_EQ(file.ReadSetting("selectapname"), "Room 4");
    EXPECT_EQ(file.ReadSetting("Missing"), "");
    // A value holding a newline would add a line to the file, so the write is refused.
    EXPECT_FALSE(file.WriteSetting("LoginCode", "12\n34"));
    // The login code read earlier must never appear in the log text.
    EXPECT_EQ(LogText().find("4821"), std::string::npos);
}

}  // namespace
}  // namespace pemuapp
