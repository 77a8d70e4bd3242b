/*
 * Builds the settings and log paths of the collected program from the user's config and data
 * folders and the names in Log.ini, without touching the file system. FromUserFolders fetches the
 * two base folders and hands them to Under, which only joins strings.
 */
#include "logtool/log_paths.h"

#include "platform/user_folders.h"

namespace logtool {

std::optional<LogPaths> LogPaths::FromUserFolders(const LogConfig& config, std::string* error) {
    const std::string configBase = platform::UserFolder(platform::UserFolderKind::kConfig);
    const std::string dataBase = platform::UserFolder(platform::UserFolderKind::kData);
    // Either folder missing stops the build; error may be null.
    if (configBase.empty() || dataBase.empty()) {
        if (error) {
            *error = "no home folder is known (HOME is not set)";
        }
        return std::nullopt;
    }
    return Under(configBase, dataBase, config);
}

LogPaths LogPaths::Under(const std::string& config, const std::string& data,
                         const LogConfig& names) {
    LogPaths p;
    p.senderConfigFolder = config + "/" + names.appTempFolderName;
    p.settingsFile = p.senderConfigFolder + "/" + names.iniName;
    p.olderSettingsFile = config + "/" + names.iniName;
    // With data "/d" and AppTempFolderName "App": "/d/App/log", and sdkLog below is
    // "/d/App/log/App_SDK.log".
    p.logFolder = data + "/" + names.appTempFolderName + "/" + kLogFolderName;
    p.sdkLog = p.logFolder + "/" + names.appTempFolderName + "_SDK.log";
    p.systemLog = p.logFolder + "/" + kSystemLogName;
    p.consoleLog = p.logFolder + "/" + kConsoleLogName;
    // One level above the log folder, "/d/App/Console.log" in that example.
    p.runningConsoleLog = data + "/" + names.appTempFolderName + "/" + kConsoleLogName;
    return p;
}

}  // namespace logtool
