#include "platform/window/instance_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/syserror.h"
#include "platform/window/window_log.h"

namespace platform {
namespace {

std::string TempBase() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
}

// Empty when `path` is a folder of this user that nobody else may enter or
// write; else why not.
std::string WhyNotPrivate(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return SystemErrorText(errno);
    }
    if (S_ISLNK(st.st_mode)) {
        return "it is a symbolic link";
    }
    if (!S_ISDIR(st.st_mode)) {
        return "it is not a folder";
    }
    if (st.st_uid != ::getuid()) {
        return "it belongs to user " + std::to_string(st.st_uid);
    }
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("other users may use it (mode ") + mode + ")";
    }
    return {};
}

// The first private folder "<base>/<prefix>XXXXXX" of this user, in name
// order; empty when there is none.
std::string ExistingPrivate(const std::string& base, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(base.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (WhyNotPrivate(base + "/" + name).empty()) {
            return base + "/" + name;
        }
    }
    return {};
}

}  // namespace

std::string InstanceDirectory(std::string* error) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (xdg && xdg[0] == '/' && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) {
        return xdg;
    }
    const std::string base = TempBase();
    const std::string name = "pemu-" + std::to_string(::getuid());
    const std::string usual = base + "/" + name;
    std::string why;
    if (::mkdir(usual.c_str(), 0700) != 0 && errno != EEXIST) {
        why = SystemErrorText(errno);
    } else {
        why = WhyNotPrivate(usual);
    }
    if (why.empty()) {
        return usual;
    }
    std::string refused = "refusing " + usual + " as the run-time folder: " + why;
    WindowLog("%s", refused.c_str());
    const std::string prefix = name + "-";
    std::string own = ExistingPrivate(base, prefix);
    if (own.empty()) {
        const std::string pattern = base + "/" + prefix + "XXXXXX";
        std::string made = pattern;  // mkdtemp fills in the X's
        if (::mkdtemp(made.data()) == nullptr) {
            const int err = errno;
            refused += "; and cannot make " + pattern + ": " + SystemErrorText(err);
            WindowLog("%s", refused.c_str());
            if (error) {
                *error = refused;
            }
            return {};
        }
        own = made;
    }
    WindowLog("using %s as the run-time folder instead", own.c_str());
    return own;
}

}  // namespace platform
