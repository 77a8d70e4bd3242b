// What the fuzz targets share: their check, the choice of a path by the
// input's first byte, and a scratch folder.
#pragma once

#include <stdlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fuzzsupport {

// A rule that does not hold stops the fuzzer as a crash, so that libFuzzer
// keeps the input as a reproducer (and a replay of the corpus fails).
inline void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

using Path = void (*)(std::span<const uint8_t> rest);

// Hands the input without its first byte to the path that byte chooses (its
// value modulo the number of paths). An empty input goes nowhere.
template <size_t N>
void ByFirstByte(const uint8_t* data, size_t size, const std::array<Path, N>& paths) {
    if (size > 0) {
        paths[data[0] % N](std::span<const uint8_t>(data + 1, size - 1));
    }
}

// Makes a private folder named after `name` for the process's files, in
// memory where there is a tmpfs (a target that flushes each file to disk
// stays quick), else in /tmp; its path. The caller removes it.
inline std::string MakeScratchFolder(const std::string& name) {
    for (const char* under : {"/dev/shm/", "/tmp/"}) {
        std::string pattern = under + name + "-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            return pattern;
        }
    }
    Check(false);
    return {};
}

}  // namespace fuzzsupport
