/*
 * Turns the command-line words into options, stopping at the first word it cannot use, and
 * supplies the help text.
 */
#include "logtool/command_line.h"

namespace logtool {

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine parsed;
    BrelvixOptions& o = parsed.options;
    // Words may come in any order; a repeated switch just sets its flag again, and a later
    // --client replaces an earlier one.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--run") {
            o.run = true;
        } else if (word == "--mail") {
            o.mail = true;
        } else if (word == "--no-open") {
            o.noOpen = true;
        } else if (word == "--help" || word == "-h") {
            o.help = true;
        } else if (word == "--client" || word.starts_with("--client=")) {
            std::string value;
            if (word == "--client") {
                // "--client" as the last word has no value to take.
                if (i + 1 == args.size()) {
                    parsed.error = "--client needs the path of a program";
                    return parsed;
                }
                // The next word is taken whatever it is: "--client --run" makes the client "--run"
                // and leaves run unset.
                value = args[++i];
            } else {
                // 9 is the length of "--client=", so "--client=/opt/app" gives "/opt/app".
                value = word.substr(9);
            }
            // Covers both "--client=" with nothing after it and an empty next word.
            if (value.empty()) {
                parsed.error = "--client needs the path of a program";
                return parsed;
            }
            o.client = value;
        } else {
            // Parsing ends here; options set by earlier words stay in parsed.options, so callers
            // must check error before using them.
            parsed.error = "unknown argument: " + word;
            return parsed;
        }
    }
    return parsed;
}

// The text describes the exit statuses, the Log.ini search and the 10 s stop; it must be kept in
// step with the code that does those things.
std::string UsageText() {
    return "Usage: brelvix [--run] [--mail] [--client PATH] [--no-open]\n"
           "       brelvix --help\n"
           "\n"
           "Switches the logging of the program named in Log.ini on, runs it and\n"
           "watches it; when it has ended, opens its log folder or a mail message\n"
           "with its log.\n"
           "\n"
           "  --run          no window: start at once, and print the log folder\n"
           "                 (or the mail link) when the program has ended;\n"
           "                 Ctrl+C asks the program to end, a second Ctrl+C\n"
           "                 stops it at once\n"
           "  --mail         send the log by mail instead of opening the folder\n"
           "                 (in the window: show the \"Start and Mail\" button)\n"
           "  --client PATH  run this program instead of the one Log.ini names\n"
           "  --no-open      name the folder or link, do not open it\n"
           "  --help         this text\n"
           "\n"
           "Log.ini is read from the current folder, else from beside brelvix.\n"
           "A copy of the program that already runs must be closed first. To stop\n"
           "logging, the program is asked to end with its own exit command\n"
           "(ExitCommand in Log.ini); it is stopped by signal when it has not\n"
           "ended after 10 s. What it prints goes to Console.log in its log folder.\n"
           "Exit status: 0 after a collection; 1 on a configuration or start\n"
           "error, when a copy of the program already runs, or when the program\n"
           "did not start (it ended with an error before writing its log);\n"
           "2 on a wrong command line.\n";
}

}  // namespace logtool
