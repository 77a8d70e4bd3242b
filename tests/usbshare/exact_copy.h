// A copy of some bytes in a heap block of exactly their size, to hand to a
// reader: one that reads past the end of what it was given then trips
// AddressSanitizer, which a view into a larger buffer (a frame reader's own,
// a fuzzer's input, a vector with spare capacity) never does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace porvane_test {

class ExactCopy {
public:
    explicit ExactCopy(std::span<const uint8_t> bytes)
        : m_data(new uint8_t[bytes.size()]), m_size(bytes.size()) {
        std::copy(bytes.begin(), bytes.end(), m_data.get());
    }

    std::span<uint8_t> Bytes() { return {m_data.get(), m_size}; }
    std::span<const uint8_t> Bytes() const { return {m_data.get(), m_size}; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size;
};

}  // namespace porvane_test
