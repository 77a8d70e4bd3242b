// Whether a copy of the collected program already runs, found the way the
// program finds its own running copy: that copy holds the single-instance
// lock "<InstanceName>.lock" in the run-time folder
// (platform/window/single_instance_lock.h).
//
// A copy the tool did not start cannot have its logging switched on and
// would take over the start the tool makes (which then ends at once), so
// the tool asks the user to close it first. A free lock is let go at once:
// the program started next takes it.
// THREADING: any thread.
#pragma once

#include <string>

namespace logtool {

// True when a process holds the lock `instanceName` in the run-time folder.
// False when the lock is free or cannot be looked at (the program's own
// start then says why).
bool IsCopyRunning(const std::string& instanceName);

}  // namespace logtool
