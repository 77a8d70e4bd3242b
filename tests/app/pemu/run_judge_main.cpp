// run-judge WINDOW.png PICTURE.png: judges the pictures of the main job
// (scripts/run): WINDOW is the screen with pemu's window as the run grabbed
// it, PICTURE the last picture the receiver simulator decoded of that screen.
// Both must show the main window drawn (main_window_judge.h). Prints one
// line per picture and exits 1 when either fails, 2 on a wrong call.
#include <cstdio>

#include "tests/app/pemu/main_window_judge.h"

namespace {

bool Judge(const char* what, const char* path) {
    const runjudge::ScreenVerdict verdict = runjudge::JudgeMainWindowFile(path);
    const bool passed = verdict.fault == runjudge::ScreenFault::kNone;
    std::fprintf(passed ? stdout : stderr, "run-judge: %s %s: %s%s\n", what, path,
                 passed ? "" : "FAILED: ", verdict.reason.c_str());
    return passed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: run-judge WINDOW.png PICTURE.png\n");
        return 2;
    }
    const bool window = Judge("screen", argv[1]);
    const bool picture = Judge("decoded picture", argv[2]);
    return window && picture ? 0 : 1;
}
