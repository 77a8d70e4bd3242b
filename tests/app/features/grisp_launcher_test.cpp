// The Grisp commands against a small stand-in program beside a fake program
// folder: what it is started with and where, and what happens when it is
// missing or cannot be run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/features/grisp_launcher.h"
#include "app/features/main_window_features.h"
#include "tests/app/features/fake_feature_host.h"
#include "tests/app/features/log_capture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A Grisp that notes its working folder and its arguments, one a line.
void WriteGrisp(const fs::path& folder, bool executable) {
    // The script sits under kGrispName directly inside the given folder. With executable false it
    // gets mode 0644, so a file exists there but cannot be run.
    const fs::path program = folder / pemuapp::kGrispName;
    // Each run appends its working folder and then each argument, one a line, to calls.txt beside
    // it. Because it appends, two runs leave their lines in call order.
    std::ofstream(program) << "#!/bin/sh\n"
                              "{ pwd; for a in \"$@\"; do echo \"$a\"; done; } >> \""
                           << (folder / "calls.txt").string() << "\"\n";
    ::chmod(program.c_str(), executable ? 0755 : 0644);
}

// A missing file makes the stream fail at once, so the result is an empty vector. Lines come back
// without their newlines.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(GrispLauncherTest, BothCommandsStartGrispInTheProgramsFolderWithThisProgramsPath) {
    testsupport::TempDir dir;
    // The folder is made canonical so that the path handed to the launcher is spelled the same way
    // as the pwd the script records, even if the temp folder lies behind a symlink.
    const fs::path folder = fs::canonical(dir.Path());
    WriteGrisp(folder, true);
    pemuapp::GrispLauncher grisp(folder.string(), "/opt/pemu/pemu");
    EXPECT_TRUE(grisp.OnOpenGrisp());
    // Waiting here lets the first run finish its lines before the second starts, which keeps the
    // expected order.
    grisp.WaitAll();
    EXPECT_TRUE(grisp.OnCopyDesktop());
    grisp.WaitAll();
    // Opening Grisp passes this program's path as the only argument. Copying the desktop passes
    // "CopyDeskTop@" joined to that path. Both run in the program's folder.
    EXPECT_EQ(Lines(folder / "calls.txt"),
              (std::vector<std::string>{folder.string(), "/opt/pemu/pemu", folder.string(),
                                        "CopyDeskTop@/opt/pemu/pemu"}));
}

TEST(GrispLauncherTest, AMissingOrUnrunnableGrispIsLoggedAndNothingStarts) {
    // With present false there is no file at all; with present true there is a file that cannot be
    // run. Both cases must log a warning and start nothing.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        testsupport::TempDir dir;
        if (present) {
            WriteGrisp(dir.Path(), false);
        }
        featuretest::LogCapture log;
        featuretest::FakeFeatureHost host;
        {
            // The inner scope ends the features before the log and the runner are checked.
            pemuapp::MainWindowFeatures features(host, host, {.grispFolder = dir.Path().string()});
            // Each command still counts as handled, even though nothing starts.
            EXPECT_TRUE(features.OnCommand(pemuapp::kCmdOpenGrisp));
            EXPECT_TRUE(features.OnCommand(pemuapp::kCmdCopyToDesktop));
            features.Grisp().WaitAll();
        }
        const std::vector<std::string> warnings = log.Warnings();
        // One warning is expected for each command; only the first one's text is checked.
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_NE(warnings[0].find("Grisp is not installed with the program"), std::string::npos);
        // No calls.txt means the file was never run, not even in the present case.
        EXPECT_FALSE(fs::exists(dir.Path() / "calls.txt"));
        // No dialog was shown through the host's runner either.
        EXPECT_TRUE(host.runner.Records().empty());
    }
}

}  // namespace
