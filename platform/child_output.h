// Runs a program for its standard output, with a time limit.
//
// The program is started by absolute path (ChildProcess); its output is read
// through a pipe up to a byte limit. A program that is still running when
// the time is up, or when the caller's stop is requested, is stopped
// (SIGTERM, then SIGKILL) and reaped.
// THREADING: any thread; blocks for at most about `timeoutMs` plus the
// child's grace period. The stop may be requested from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace platform {

// The output kept by default: more is cut (ChildOutput::truncated).
inline constexpr size_t kChildOutputLimit = 1 << 20;

struct ChildOutput {
    bool started = false;
    bool timedOut = false;
    bool truncated = false;  // more than the limit was written
    bool stopped = false;    // the caller's stop ended the run (nothing started once requested)
    int exitCode = -1;       // -1 when it did not exit by itself
    std::string output;
};

// A stop requested through `stop` ends the run at once, the program
// stopped; a stop requested before the call starts nothing.
ChildOutput RunForOutput(const std::string& path, const std::vector<std::string>& args,
                         uint32_t timeoutMs, size_t maxBytes = kChildOutputLimit,
                         std::stop_token stop = {});

}  // namespace platform
