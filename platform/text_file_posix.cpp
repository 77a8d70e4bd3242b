#include "platform/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/syserror.h"
#include "platform/unique_fd.h"
#include "platform/wide_text.h"
#include "platform/write_all.h"

namespace platform {
namespace {

void SetReason(std::string* reason, std::string text) {
    if (reason) {
        *reason = std::move(text);
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

TextFileStatus ReadTextFile(const std::string& path, size_t maxBytes, std::string* contents,
                            std::string* reason) {
    contents->clear();
    // O_NONBLOCK: opening a FIFO planted in the file's place must not hang.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        const int err = errno;
        SetReason(reason, path + ": " + SystemErrorText(err));
        return err == ENOENT ? TextFileStatus::kMissing : TextFileStatus::kUnreadable;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        SetReason(reason, path + ": " + SystemErrorText(errno));
        return TextFileStatus::kUnreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        SetReason(reason, path + " is not a regular file");
        return TextFileStatus::kNotAFile;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        SetReason(reason, path + " is larger than " + std::to_string(maxBytes) + " bytes");
        return TextFileStatus::kNotText;
    }
    std::string data;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetReason(reason, path + ": " + SystemErrorText(errno));
            return TextFileStatus::kUnreadable;
        }
        if (n == 0) {
            break;
        }
        data.append(buffer, static_cast<size_t>(n));
        // The file may grow after the size check.
        if (data.size() > maxBytes) {
            SetReason(reason, path + " is larger than " + std::to_string(maxBytes) + " bytes");
            return TextFileStatus::kNotText;
        }
    }
    if (data.find('\0') != std::string::npos) {
        SetReason(reason, path + " holds a NUL byte: not a text file");
        return TextFileStatus::kNotText;
    }
    if (!IsValidUtf8(data)) {
        SetReason(reason, path + " is not UTF-8 text");
        return TextFileStatus::kNotText;
    }
    *contents = std::move(data);
    return TextFileStatus::kOk;
}

namespace {

// "<path>.tmp-<pid>-<n>": the temporary file a write of `path` goes through.
constexpr const char* kTempInfix = ".tmp-";

// Writes `contents` to a new temporary file beside `path` with `mode`,
// flushed to disk; its name goes to *temp. 0, or minus the error number
// (nothing left behind).
int WriteTempFile(const std::string& path, std::string_view contents, mode_t mode,
                  std::string* temp, std::string* reason) {
    static std::atomic<unsigned> counter{0};
    *temp =
        path + kTempInfix + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    UniqueFd fd(::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (fd.get() < 0) {
        const int err = errno;
        SetReason(reason, "cannot create " + *temp + ": " + SystemErrorText(err));
        return -err;
    }
    auto fail = [&](const char* step) {
        const int err = errno != 0 ? errno : EIO;
        SetReason(reason,
                  std::string("cannot ") + step + " " + *temp + ": " + SystemErrorText(err));
        ::unlink(temp->c_str());
        return -err;
    };
    // The umask may have narrowed the mode given to open().
    if (::fchmod(fd.get(), mode) != 0) {
        return fail("set the mode of");
    }
    if (!WriteAll(fd.get(), contents)) {
        return fail("write");
    }
    if (::fsync(fd.get()) != 0) {
        return fail("flush");
    }
    if (fd.Close() != 0) {
        return fail("close");
    }
    return 0;
}

void FlushFolderOf(const std::string& path) {
    UniqueFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        ::fsync(folder.get());
    }
}

// The writer's process id when `name` is "<file>.tmp-<pid>-<n>", else 0.
pid_t TempFileWriter(const std::string& name) {
    const size_t at = name.rfind(kTempInfix);
    if (at == std::string::npos || at == 0) {
        return 0;
    }
    const std::string rest = name.substr(at + std::strlen(kTempInfix));
    const size_t dash = rest.find('-');
    const auto digits = [](const std::string& t) {
        return !t.empty() && t.size() <= 9 &&
               t.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !digits(rest.substr(0, dash)) ||
        !digits(rest.substr(dash + 1))) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}

}  // namespace

int ReplaceFileAtomically(const std::string& path, std::string_view contents, mode_t mode,
                          std::string* reason) {
    std::string temp;
    if (const int rc = WriteTempFile(path, contents, mode, &temp, reason); rc < 0) {
        return rc;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        SetReason(reason, "cannot replace " + path + ": " + SystemErrorText(err));
        ::unlink(temp.c_str());
        return -err;
    }
    // The rename itself reaches the disk with the folder.
    FlushFolderOf(path);
    return 0;
}

int CreateFileAtomically(const std::string& path, std::string_view contents, mode_t mode,
                         std::string* reason) {
    std::string temp;
    if (const int rc = WriteTempFile(path, contents, mode, &temp, reason); rc < 0) {
        return rc;
    }
    // link never replaces a file: one made meanwhile stays as it is.
    const int linked = ::link(temp.c_str(), path.c_str());
    const int err = errno;
    ::unlink(temp.c_str());
    if (linked != 0) {
        SetReason(reason, "cannot create " + path + ": " + SystemErrorText(err));
        return -err;
    }
    FlushFolderOf(path);
    return 0;
}

int RemoveLeftTempFiles(const std::string& folder, std::string* reason) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    DIR* dir = fd.get() >= 0 ? ::fdopendir(fd.get()) : nullptr;
    if (!dir) {
        SetReason(reason, "cannot read " + folder + ": " + SystemErrorText(errno));
        return -1;
    }
    fd.release();  // the DIR owns it now
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = TempFileWriter(entry->d_name);
        // A writer that still runs (another program sharing the file) may
        // be writing it now; this process writes nothing yet.
        if (writer <= 0 || (writer != ::getpid() && (::kill(writer, 0) == 0 || errno != ESRCH))) {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

std::string SetFileAside(const std::string& path, std::string* reason) {
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0 || !S_ISREG(own.st_mode)) {
        // Folders and special files are never moved.
        SetReason(reason, path + " is not a regular file; left as it is");
        return {};
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".bad-" + stamp;
    for (int n = 1; n < 100; ++n) {
        const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
        // link + unlink: never replaces a file set aside before.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno != EEXIST) {
            // A file system without hard links: rename when the name is free.
            struct stat st {};
            if (::lstat(target.c_str(), &st) != 0 && ::rename(path.c_str(), target.c_str()) == 0) {
                return target;
            }
            SetReason(reason, "cannot set " + path + " aside: " + SystemErrorText(errno));
            return {};
        }
    }
    SetReason(reason, "cannot set " + path + " aside: too many earlier copies");
    return {};
}

}  // namespace platform
