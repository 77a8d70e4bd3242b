/*
 * Starts the Grisp helper as a child process from a fixed folder and keeps each started child in
 * m_children. It is started either with this program's path or with that path behind a
 * "CopyDeskTop@" prefix. Every start first drops the children that have already exited, so the
 * list holds only the running ones. WaitAll blocks on each of them and then empties the list.
 */
#include "app/features/grisp_launcher.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/child_process.h"
#include "platform/log.h"
#include "platform/program_files.h"

namespace pemuapp {
namespace {

constexpr const char* kGrispLauncherArea = "grisp";

// readlink adds no terminating zero, so the string is built from the n bytes it reports. A failure
// (n of -1) or an empty read gives an empty path.
std::string RunningProgramPath() {
    char buf[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

// Each empty argument falls back to the program's helper folder or the running program's path, so
// callers pass values only to point somewhere else.
GrispLauncher::GrispLauncher(std::string folder, std::string modulePath)
    : m_folder(folder.empty() ? platform::ProgramFiles::OfThisProgram().HelpersFolder(kGrispName)
                              : std::move(folder)),
      m_module(modulePath.empty() ? RunningProgramPath() : std::move(modulePath)) {}

GrispLauncher::~GrispLauncher() = default;

bool GrispLauncher::OnOpenGrisp() {
    return Start(m_module);
}

bool GrispLauncher::OnCopyDesktop() {
    return Start("CopyDeskTop@" + m_module);
}

bool GrispLauncher::Start(const std::string& argument) {
    // Grisps that have ended are reaped on the way.
    m_children.erase(std::remove_if(m_children.begin(), m_children.end(),
                                    [](const auto& c) { return c->HasExited(); }),
                     m_children.end());
    const std::string program = m_folder + "/" + kGrispName;
    // X_OK asks whether this process may execute the file, so a missing or non-executable Grisp
    // fails here, before any start is tried.
    if (::access(program.c_str(), X_OK) != 0) {
        platform::Log(platform::LogLevel::kWarning, kGrispLauncherArea,
                      "Grisp is not installed with the program (%s)", program.c_str());
        return false;
    }
    int error = 0;
    std::unique_ptr<platform::ChildProcess> child =
        platform::ChildProcess::Start(program, {argument}, &error, -1, m_folder);
    if (!child) {
        platform::Log(platform::LogLevel::kWarning, kGrispLauncherArea,
                      "Grisp did not start (%s: %d)", program.c_str(), error);
        return false;
    }
    platform::Log(platform::LogLevel::kInfo, kGrispLauncherArea, "Grisp started (%s)",
                  argument.c_str());
    // The child is kept only after a successful start, so m_children never holds a null entry.
    m_children.push_back(std::move(child));
    return true;
}

void GrispLauncher::WaitAll() {
    for (auto& child : m_children) {
        child->Wait();
    }
    m_children.clear();
}

}  // namespace pemuapp
