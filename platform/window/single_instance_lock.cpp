#include "platform/window/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/syserror.h"
#include "platform/window/instance_directory.h"
#include "platform/window/window_log.h"

namespace platform {
namespace {

// Logs `text` and hands it to *error when error is not null.
void Fail(std::string* error, const std::string& text) {
    WindowLog("%s", text.c_str());
    if (error) {
        *error = text;
    }
}

}  // namespace

SingleInstanceLock::Result SingleInstanceLock::TryAcquire(const std::string& name,
                                                          const std::string& dir,
                                                          std::unique_ptr<SingleInstanceLock>* lock,
                                                          std::string* error) {
    if (name.empty() || name.find('/') != std::string::npos) {
        Fail(error, "no usable instance lock for \"" + name + "\"");
        return Result::kError;
    }
    // The instance folder logs why it refused a folder; that reason is the
    // start's error.
    std::string why;
    const std::string folder = dir.empty() ? InstanceDirectory(&why) : dir;
    if (folder.empty()) {
        if (error) {
            *error = why;
        }
        return Result::kError;
    }
    std::string path = folder + "/" + name + ".lock";
    // O_NOFOLLOW: a link planted in place of the file is not followed.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Fail(error, "cannot open " + path + ": " + SystemErrorText(errno));
        return Result::kError;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            return Result::kHeldElsewhere;
        }
        Fail(error, "cannot lock " + path + ": " + SystemErrorText(err));
        return Result::kError;
    }
    lock->reset(new SingleInstanceLock(fd, std::move(path)));
    return Result::kAcquired;
}

SingleInstanceLock::~SingleInstanceLock() {
    // Closing the only descriptor releases the flock; the file stays for the next start.
    ::close(m_fd);
}

}  // namespace platform
