#include "logtool/cli_mode.h"

namespace logtool {

int RunCollection(LogSession& session, FinishMode mode, platform::Clock& clock,
                  const StopWait& wait, std::ostream& out, std::ostream& err) {
    if (!session.Start(mode)) {
        err << "brelvix: not started: " << session.Error() << "\n";
        return 1;
    }
    if (!session.Notice().empty()) {
        err << "brelvix: " << session.Notice() << "\n";
    }
    out << "Watching " << session.ClientPath() << " (process " << session.ClientPid()
        << "); its log goes to " << session.Paths().sdkLog << ". Ctrl+C asks it to end."
        << std::endl;
    WatchUntilEnded(session, clock, wait, [&] {
        if (session.ExitAsked()) {
            out << "Asked " << session.Config().appName << " to end; Ctrl+C again stops it at once."
                << std::endl;
        }
    });
    const CollectionResult result = session.Finish();
    if (result.startFailed) {
        err << "brelvix: " << result.Text() << "\n";
        return 1;
    }
    out << result.Text() << "\n";
    if (!result.finish.target.empty()) {
        out << result.finish.target << "\n";
    }
    out.flush();
    return 0;
}

}  // namespace logtool
