// Whether this process may give a file to another user (chown), which tests
// of files and folders "of another user" need: only root, or a process with
// CAP_CHOWN, may. Such tests skip with the reason when it may not.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

// The user the tests give files to: "nobody" (65534) on most systems, or
// the user below it when the tests run as nobody.
inline uid_t OtherUser() {
    return ::getuid() == 65534 ? 65533 : 65534;
}

// Empty when a file can be given to OtherUser(); else why not.
inline std::string WhyFilesCannotBeGivenAway() {
    TempDir dir;
    const std::string probe = dir.File("probe");
    std::ofstream(probe) << "x";
    if (::chown(probe.c_str(), OtherUser(), OtherUser()) == 0) {
        return {};
    }
    return std::string("files cannot be given to user ") + std::to_string(OtherUser()) + " (" +
           std::strerror(errno) + "): run as root";
}

}  // namespace testsupport
