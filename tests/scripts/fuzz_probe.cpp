// A small libFuzzer target for the tests of scripts/fuzz. Each further letter
// of "PROBE" at the start of an input is new coverage, so a few seconds of
// fuzzing from a one-letter corpus find entries to merge. One input planted
// by the test (known by a hash, which fuzzing does not reach) stops it as a
// crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr uint64_t Fnv1a(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
    }
    return hash;
}

// The input the test plants in a corpus to make a run fail.
constexpr uint64_t kPlantedCrash = Fnv1a("a planted crash of the fuzz script's test");

volatile int g_depth = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (Fnv1a(input) == kPlantedCrash) {
        __builtin_trap();
    }
    if (size > 0 && data[0] == 'P') {
        g_depth = 1;
        if (size > 1 && data[1] == 'R') {
            g_depth = 2;
            if (size > 2 && data[2] == 'O') {
                g_depth = 3;
                if (size > 3 && data[3] == 'B') {
                    g_depth = 4;
                    if (size > 4 && data[4] == 'E') {
                        g_depth = 5;
                    }
                }
            }
        }
    }
    return 0;
}
