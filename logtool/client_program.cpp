/*
 * Locates the client program and starts it as a child process. FindClientProgram turns a path the
 * user gave into an absolute one, or else looks for an executable named appName in the tool's
 * folder and then the current folder. RunClient starts that path with the program's own folder as
 * working folder, its output and errors both going to one descriptor.
 */
#include "logtool/client_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/syserror.h"

namespace logtool {
namespace {

bool IsExecutableFile(const std::string& path) {
    // stat follows symbolic links, so a link to an executable regular file counts as one.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindClientProgram(const std::string& appName, const std::string& chosen,
                              const std::string& programFolder, const std::string& currentFolder,
                              std::string* error) {
    if (!chosen.empty()) {
        // A chosen path is not checked here; a missing or non-executable one only fails when
        // RunClient starts it.
        return chosen.front() == '/' ? chosen : currentFolder + "/" + chosen;
    }
    for (const std::string& folder : {programFolder, currentFolder}) {
        const std::string path = folder + "/" + appName;
        if (IsExecutableFile(path)) {
            return path;
        }
    }
    *error = "cannot find the program " + appName + " beside this tool (" + programFolder +
             ") or in the current folder (" + currentFolder + ")";
    return {};
}

std::unique_ptr<platform::ChildProcess> RunClient(const std::string& program,
                                                  const std::vector<std::string>& args,
                                                  int outputFd, std::string* error) {
    const size_t slash = program.rfind('/');
    // "/opt/x/app" gives "/opt/x"; "/app" has its slash at 0, and an empty substr would name no
    // folder, so it gives "/".
    const std::string folder = slash == 0 ? std::string("/") : program.substr(0, slash);
    int code = 0;
    // On failure, code receives the error number that the message below turns into text.
    auto child =
        platform::ChildProcess::Start(program, args, &code, outputFd, folder, {}, outputFd);
    if (!child) {
        *error = "cannot start " + program + ": " + platform::SystemErrorText(code);
    }
    return child;
}

}  // namespace logtool
