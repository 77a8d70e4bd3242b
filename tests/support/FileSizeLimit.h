// Runs a piece of code in a child process that may not grow any file past a
// size: a write beyond it kills the child (SIGXFSZ, no core file), as a
// crash or a kill half way through a write would. Tests of "whole or not at
// all" writes judge what the child left behind.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace testsupport {

// The child's wait status; -1 when no child could be made. `body` runs in
// the child, which then ends with status 0.
inline int RunWithFileSizeLimit(rlim_t limitBytes, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        const rlimit noCore{0, 0};
        const rlimit size{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(SIGXFSZ, SIG_DFL);
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) {
            ::_exit(125);
        }
        body();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

}  // namespace testsupport
