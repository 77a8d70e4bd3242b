// Where the program's own files lie: the modules it loads by name, the helper
// programs it starts, its data (the skin, the default settings file, Log.ini)
// and its message catalogs.
//
// Two layouts are known, and every question tries them in this order:
//   beside the program  the build tree: all in the program's folder, the
//                       catalogs in <folder>/Language/locale;
//   the install layout  the programs in <prefix>/bin, the modules and the
//                       helpers in <prefix>/lib/pemu, the data in
//                       <prefix>/share/pemu, the catalogs in
//                       <prefix>/share/locale (<prefix> is the parent of the
//                       program's folder).
// The answer is the folder of the first layout that holds what is asked for;
// when neither does, the folder beside the program, so that a message names
// the place of the build.
//
// Not the user's folders: nothing is ever written here (settings, logs and
// whatever else the program writes go to user_folders.h's folders).
// THREADING: any thread (reads the file system only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ProgramFiles {
public:
    // The layouts around `programFolder` (absolute, no trailing slash).
    explicit ProgramFiles(std::string programFolder);
    // The layouts around the running program.
    static ProgramFiles OfThisProgram();

    const std::string& ProgramFolder() const { return m_programFolder; }

    // The folders a module may lie in, in the order they are tried.
    std::vector<std::string> ModuleFolders() const;
    // The folder that holds the module file `file` ("libPexlo.so").
    std::string ModulesFolder(std::string_view file) const;
    // The folder that holds the helper program `program` ("K7RMx64").
    std::string HelpersFolder(std::string_view program) const;
    // The data folder that holds `entry` (the skin's "png", "Log.ini", the
    // default settings file).
    std::string DataFolder(std::string_view entry) const;
    // The catalogs' folder: <code>/LC_MESSAGES/<domain>.mo lie below it.
    std::string LocaleFolder() const;

private:
    // The first of `candidates` that holds `entry` (empty: the folder
    // itself); the first candidate when none does.
    static std::string FirstHolding(const std::vector<std::string>& candidates,
                                    std::string_view entry);
    std::string InstallFolder(const char* relative) const;

    std::string m_programFolder;
};

}  // namespace platform
