// run-judge WINDOW.png PICTURE.png: judges the pictures of the main job
// (scripts/run): WINDOW is the screen with pemu's window as the run grabbed
// it, PICTURE the last picture the receiver simulator decoded of that screen.
// Both must show the main window drawn (main_window_judge.h).
// run-judge --look two|four|search PICTURE.png: judges one picture of the
// README's (scripts/screenshots): it must show the main window with two or
// four tiles, or the search page, drawn.
// Prints one line per picture and exits 1 when one fails, 2 on a wrong call.
#include <cstdio>
#include <cstring>

#include "tests/app/pemu/main_window_judge.h"

namespace {

bool Judge(const char* what, const char* path, runjudge::WindowLook look) {
    const runjudge::ScreenVerdict verdict = runjudge::JudgeWindowFile(path, look);
    const bool passed = verdict.fault == runjudge::ScreenFault::kNone;
    std::fprintf(passed ? stdout : stderr, "run-judge: %s %s: %s%s\n", what, path,
                 passed ? "" : "FAILED: ", verdict.reason.c_str());
    return passed;
}

}  // namespace

int main(int argc, char** argv) {
    runjudge::WindowLook look = runjudge::WindowLook::kMainWindowTwo;
    if (argc == 4 && std::strcmp(argv[1], "--look") == 0 &&
        runjudge::WindowLookNamed(argv[2], &look)) {
        return Judge("picture", argv[3], look) ? 0 : 1;
    }
    if (argc != 3 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: run-judge WINDOW.png PICTURE.png\n"
                     "       run-judge --look two|four|search PICTURE.png\n");
        return 2;
    }
    const bool window = Judge("screen", argv[1], look);
    const bool picture = Judge("decoded picture", argv[2], look);
    return window && picture ? 0 : 1;
}
