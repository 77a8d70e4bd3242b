// The lookup of the program's own files in the build tree and in an install.
#include "platform/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "platform/dynload.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ProgramFilesTest : public ::testing::Test {
protected:
    // Makes the files (a trailing "/" makes a folder) below the temp folder.
    void Make(std::initializer_list<const char*> entries) {
        for (const char* entry : entries) {
            const fs::path path = m_dir.Path() / entry;
            if (path.string().back() == '/') {
                fs::create_directories(path);
            } else {
                fs::create_directories(path.parent_path());
                std::ofstream(path) << "x";
            }
        }
    }
    std::string At(const std::string& relative) const { return (m_dir.Path() / relative).string(); }

    testsupport::TempDir m_dir;
};

// What each question answers, by layout. The build tree keeps everything in
// bin/ (its lib/ holds only the static archives); an install spreads it over
// bin, lib/pemu, share/pemu and share/locale.
TEST_F(ProgramFilesTest, AnswersFromTheBuildTreeOrTheInstallLayout) {
    Make({"build/bin/pemu", "build/bin/libPexlo.so", "build/bin/K7RMx64", "build/bin/png/",
          "build/bin/Log.ini", "build/bin/Language/locale/de_DE/LC_MESSAGES/", "build/lib/",
          "usr/bin/pemu", "usr/lib/pemu/libPexlo.so", "usr/lib/pemu/K7RMx64", "usr/share/pemu/png/",
          "usr/share/pemu/Log.ini", "usr/share/locale/de_DE/LC_MESSAGES/",
          // A module put beside an installed program is taken before the
          // installed one, as in the build tree.
          "usr/bin/libVemrin.so", "usr/lib/pemu/libVemrin.so",
          // Neither layout: the answer is beside the program.
          "lone/bin/pemu"});
    enum class Ask { kModule, kHelper, kData, kLocale };
    struct Row {
        const char* program;
        Ask ask;
        const char* entry;
        const char* expected;
    } rows[] = {
        // clang-format off
        {"build/bin",  Ask::kModule, "libPexlo.so",  "build/bin"},
        {"build/bin",  Ask::kHelper, "K7RMx64",      "build/bin"},
        {"build/bin",  Ask::kData,   "png",          "build/bin"},
        {"build/bin",  Ask::kLocale, "",             "build/bin/Language/locale"},
        {"usr/bin",    Ask::kModule, "libPexlo.so",  "usr/lib/pemu"},
        {"usr/bin",    Ask::kModule, "libVemrin.so", "usr/bin"},
        {"usr/bin",    Ask::kHelper, "K7RMx64",      "usr/lib/pemu"},
        {"usr/bin",    Ask::kData,   "png",          "usr/share/pemu"},
        {"usr/bin",    Ask::kData,   "Log.ini",      "usr/share/pemu"},
        {"usr/bin",    Ask::kLocale, "",             "usr/share/locale"},
        {"usr/bin/",   Ask::kData,   "png",          "usr/share/pemu"},
        {"lone/bin",   Ask::kModule, "libPexlo.so",  "lone/bin"},
        {"lone/bin",   Ask::kHelper, "K7RMx64",      "lone/bin"},
        {"lone/bin",   Ask::kData,   "png",          "lone/bin"},
        {"lone/bin",   Ask::kLocale, "",             "lone/bin/Language/locale"},
        // clang-format on
    };
    const auto answer = [](const ProgramFiles& files, Ask ask, const char* entry) {
        switch (ask) {
            case Ask::kModule:
                return files.ModulesFolder(entry);
            case Ask::kHelper:
                return files.HelpersFolder(entry);
            case Ask::kData:
                return files.DataFolder(entry);
            case Ask::kLocale:
                break;
        }
        return files.LocaleFolder();
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.program) + ": " + std::to_string(static_cast<int>(r.ask)) + " " +
                     r.entry);
        EXPECT_EQ(answer(ProgramFiles(At(r.program)), r.ask, r.entry), At(r.expected));
    }
}

// The loader tries the module folders in the same order: beside the program,
// then the install layout's.
TEST_F(ProgramFilesTest, ModuleFoldersAreBesideThenInstalled) {
    EXPECT_EQ(ProgramFiles(At("usr/bin")).ModuleFolders(),
              (std::vector<std::string>{At("usr/bin"), At("usr/lib/pemu")}));
    // The running test program lies in the build tree, beside the modules.
    const ProgramFiles self = ProgramFiles::OfThisProgram();
    EXPECT_EQ(self.ProgramFolder(), ProgramFolder());
    EXPECT_EQ(self.ModulesFolder("libPexlo.so"), ProgramFolder());
    EXPECT_TRUE(fs::is_directory(self.LocaleFolder() + "/de_DE/LC_MESSAGES"));
}

}  // namespace
}  // namespace platform
