#include "logtool/running_copy.h"

#include <memory>

#include "platform/window/single_instance_lock.h"

namespace logtool {

bool IsCopyRunning(const std::string& instanceName) {
    std::unique_ptr<platform::SingleInstanceLock> lock;
    return platform::SingleInstanceLock::TryAcquire(instanceName, {}, &lock) ==
           platform::SingleInstanceLock::Result::kHeldElsewhere;
}

}  // namespace logtool
