// What the fuzz targets share: their check, and the choice of a path by the
// input's first byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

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

}  // namespace fuzzsupport
