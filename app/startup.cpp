/*
 * Turns the parsed command line into an exit status or the go-ahead to run. Help, version, a usage
 * error and the verification finish inside the switch. A normal run first enters its folder and
 * then tests it for writing. That order matters, as the test takes no path and so concerns the
 * folder the process is in by then.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/verifycommand.h"
#include "platform/session/workfolder.h"

namespace {

constexpr int kCannotWork = 1;
constexpr int kWrongUsage = 2;

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "zelvan: %s\n", message.c_str());
    if (status == kWrongUsage) std::fputs("Try 'zelvan --help' for more information.\n", stderr);
    return status;
}

std::string Quoted(const std::string& folder) {
    return "'" + folder + "'";
}

// Follows the convention of PrepareStart: -1 means go on, 0 or more is a status to leave with. The
// data folder wins when line.folder is set as well.
int EnterFolder(const CommandLine& line) {
    std::string folder = line.folder;
    if (line.dataFolder) {
        folder = platform::UserDataFolder();
        if (folder.empty()) {
            return Fail(kCannotWork, "no data folder: neither XDG_DATA_HOME nor HOME is known");
        }
    }
    // With no folder asked for, the process stays where it was started.
    if (folder.empty()) return -1;
    if (const int error = platform::EnterWorkFolder(folder); error != 0) {
        return Fail(kCannotWork, "cannot work in " + Quoted(folder) + ": " + std::strerror(error));
    }
    return -1;
}

}  // namespace

int PrepareStart(const CommandLine& line) {
    switch (line.action) {
        case CommandLine::Action::Help:
            std::fputs(HelpText("zelvan").c_str(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::printf("zelvan %s\n", ZLV_VERSION);
            return 0;
        case CommandLine::Action::Fail:
            return Fail(kWrongUsage, line.error);
        case CommandLine::Action::Verify:
            // The path is the user's, as given: no working folder is entered.
            return VerifyBackups(line.verify);
        case CommandLine::Action::Run:
            break;
    }
    if (const int status = EnterFolder(line); status >= 0) return status;
    // Settings and backups made in a folder that refuses them would be lost unseen.
    if (const int error = platform::CheckWorkFolder(); error != 0) {
        const std::string folder =
            line.folder.empty() && !line.dataFolder ? "the current folder" : "the working folder";
        return Fail(kCannotWork, folder + " cannot be written: " + std::strerror(error));
    }
    return -1;
}
