// What a program of the system prints: for tests that ask a real tool
// (ffprobe, pactl) and judge by its answer.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// Runs `program` with `args`, its standard output into a file; what it
// wrote, or nullopt when it could not start or failed.
inline std::optional<std::string> RunForOutput(const std::string& program,
                                               const std::vector<std::string>& args) {
    TempDir dir;
    const std::string out = dir.File("out");
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    auto child = platform::ChildProcess::Start(program, args, nullptr, fd);
    ::close(fd);
    if (!child) {
        return std::nullopt;
    }
    const int status = child->Wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return ReadFile(out);
}

}  // namespace testsupport
