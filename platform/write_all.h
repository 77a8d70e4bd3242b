// Writing a whole buffer to a file descriptor (a file, a pipe, a device).
// THREADING: any thread; callers serialise writers of one descriptor.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Writes all `size` bytes of `data` to `fd`, again after a short write or an
// interrupted one. False when write() fails or writes nothing (errno says
// why); part of the data may then have been written.
bool WriteAll(int fd, const void* data, size_t size);

inline bool WriteAll(int fd, std::string_view data) {
    return WriteAll(fd, data.data(), data.size());
}

}  // namespace platform
