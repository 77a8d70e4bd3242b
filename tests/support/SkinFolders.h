// Where a test finds the skins the build wrote: the program's own skin is the
// folder of the program (every test program lands beside pemu in bin/), and
// the tests' copy, whose images carry a marker per frame, is test-skin/
// beside that folder; the catalogs lie below the program's folder too. Found
// from the running program, so that nothing the
// tests compile names the folder the build lies in.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

inline std::string SkinFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

inline std::string TestSkinFolder() {
    return (std::filesystem::path(SkinFolder()).parent_path() / "test-skin").string();
}

// The catalogs the build compiled, where the build tree keeps them beside the
// program.
inline std::string CatalogFolder() {
    return SkinFolder() + "/Language/locale";
}

}  // namespace testsupport
