// How long reading and saving profile.ini take at the sizes the store
// accepts: the profile pages do both on the user-interface thread, so each
// must stay well under a frame's time even for thousands of profiles.
//
//   profile_file_bench [sections...]   (default: 100 1000 16000 21000, the last near the
//                                       1 MB limit)
//
// Prints, per size, the file's bytes, the time of one LoadProfiles and of one
// SaveProfiles of the list it read.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "ui/dialogs/profile_file.h"

namespace {

double Milliseconds(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {100, 1000, 16000, 21000};
    }
    testsupport::TempDir dir;
    for (int sections : sizes) {
        std::string text;
        for (int i = 1; i <= sections; ++i) {
            text += "[" + std::to_string(i) + "]\nProfileName=room " + std::to_string(i) +
                    "\nServerIP=10.0.0.9\n";
        }
        const std::string path = dir.File("profile.ini");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ui::ProfileFile file(path);
        std::vector<ui::ConnectionProfile> profiles;
        int count = 0;
        const double read = Milliseconds([&] { count = file.LoadProfiles(profiles); });
        bool saved = false;
        const double save = Milliseconds([&] { saved = file.SaveProfiles(profiles); });
        std::printf("%6d sections %8zu bytes: %d profiles read in %.1f ms, saved in %.1f ms%s\n",
                    sections, text.size(), count, read, save,
                    saved ? "" : (" (" + file.LastError() + ")").c_str());
    }
    return 0;
}
