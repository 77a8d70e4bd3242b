#include "platform/program_files.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/dynload.h"

// The install layout's folders below the prefix come from the install rules
// (cmake/PemuInstall.cmake), so that an install finds what they put down.
#if !defined(PEMU_INSTALL_LIB_DIR) || !defined(PEMU_INSTALL_DATA_DIR) || \
    !defined(PEMU_INSTALL_LOCALE_DIR)
#error "the install layout's folders are given by the build"
#endif

namespace platform {
namespace {

// The catalogs of the build tree, below the program's folder.
constexpr const char* kBuildLocaleFolder = "/Language/locale";

}  // namespace

ProgramFiles::ProgramFiles(std::string programFolder) : m_programFolder(std::move(programFolder)) {
    while (m_programFolder.size() > 1 && m_programFolder.back() == '/') {
        m_programFolder.pop_back();
    }
}

ProgramFiles ProgramFiles::OfThisProgram() {
    return ProgramFiles(platform::ProgramFolder());
}

std::string ProgramFiles::InstallFolder(const char* relative) const {
    // <prefix>/bin/.. is <prefix>: named without "..", as a user reads it.
    const std::filesystem::path prefix = std::filesystem::path(m_programFolder).parent_path();
    return (prefix / relative).string();
}

std::string ProgramFiles::FirstHolding(const std::vector<std::string>& candidates,
                                       std::string_view entry) {
    for (const std::string& folder : candidates) {
        std::error_code ec;
        const std::filesystem::path path =
            entry.empty() ? std::filesystem::path(folder) : std::filesystem::path(folder) / entry;
        if (std::filesystem::exists(path, ec)) {
            return folder;
        }
    }
    return candidates.front();
}

std::vector<std::string> ProgramFiles::ModuleFolders() const {
    return {m_programFolder, InstallFolder(PEMU_INSTALL_LIB_DIR)};
}

std::string ProgramFiles::ModulesFolder(std::string_view file) const {
    return FirstHolding(ModuleFolders(), file);
}

std::string ProgramFiles::HelpersFolder(std::string_view program) const {
    return FirstHolding(ModuleFolders(), program);
}

std::string ProgramFiles::DataFolder(std::string_view entry) const {
    return FirstHolding({m_programFolder, InstallFolder(PEMU_INSTALL_DATA_DIR)}, entry);
}

std::string ProgramFiles::LocaleFolder() const {
    return FirstHolding(
        {m_programFolder + kBuildLocaleFolder, InstallFolder(PEMU_INSTALL_LOCALE_DIR)}, {});
}

}  // namespace platform
