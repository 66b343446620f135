/*
 * Turns the program's arguments into one CommandLine value and holds the usage text.
 * ParseCommandLine walks the arguments once, left to right, and the first one it cannot accept
 * ends the walk through Refuse. Otherwise folder, data folder switch and verify path gather in the
 * line, and the action is settled after the loop. Nothing here prints or touches the file system;
 * the caller acts on the result.
 */
#include "app/commandline.h"

#include <string_view>

namespace {

// The exact spellings whose folder is the next argument; the joined forms are left to
// JoinedFolder.
bool TakesFolder(std::string_view arg) {
    return arg == "-C" || arg == "--folder";
}

// "-CDIR" and "--folder=DIR" carry the folder in the same argument.
bool JoinedFolder(std::string_view arg, std::string& folder) {
    // The dash test leaves "-C-x" to be refused as an unknown option. A folder that starts with a
    // dash must be given as "-C -x" or "--folder=-x".
    if (arg.size() > 2 && arg.substr(0, 2) == "-C" && arg[2] != '-') {
        folder = arg.substr(2);
        return true;
    }
    constexpr std::string_view kLong = "--folder=";
    if (arg.substr(0, kLong.size()) != kLong) return false;
    // "--folder=" alone yields an empty name but still returns true, so the user is told that the
    // name is empty, not that the option is unknown.
    folder = arg.substr(kLong.size());
    return true;
}

// Starts from a fresh line, so whatever was read before the error is dropped.
CommandLine Refuse(std::string error) {
    CommandLine line;
    line.action = CommandLine::Action::Fail;
    line.error = std::move(error);
    return line;
}

// A second folder option would leave the user guessing which one counts.
bool SetFolder(CommandLine& line, std::string folder, bool dataFolder) {
    // An empty folder can stand for "not given yet" because ParseCommandLine refuses empty names
    // before calling this. -D brings no name, so its flag is tested as well: "-D -D" and "-D -C x"
    // both fail.
    if (!line.folder.empty() || line.dataFolder) return false;
    line.folder = std::move(folder);
    line.dataFolder = dataFolder;
    return true;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool help = false, version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string folder;
        if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--verify" || arg.starts_with("--verify=")) {
            // Works for the same reason: an empty path is refused below, so a non-empty one means
            // the option was seen before.
            if (!line.verify.empty()) return Refuse("the path to verify is given twice");
            if (arg == "--verify") {
                if (i + 1 >= argc) return Refuse("option '--verify' needs a path");
                // The next argument is taken whatever it looks like: "--verify --help" checks a
                // path called "--help".
                line.verify = argv[++i];
            } else {
                line.verify = arg.substr(std::string_view("--verify=").size());
            }
            if (line.verify.empty()) return Refuse("the path to verify is empty");
        } else if (arg == "-D" || arg == "--data-folder") {
            if (!SetFolder(line, {}, true)) return Refuse("the working folder is given twice");
        } else if (TakesFolder(arg) || JoinedFolder(arg, folder)) {
            if (TakesFolder(arg)) {
                if (i + 1 >= argc) {
                    return Refuse("option '" + std::string(arg) + "' needs a folder");
                }
                folder = argv[++i];
            }
            if (folder.empty()) return Refuse("the folder name is empty");
            if (!SetFolder(line, folder, false)) return Refuse("the working folder is given twice");
        } else if (!arg.empty() && arg[0] == '-') {
            return Refuse("unknown option '" + std::string(arg) + "'");
        } else {
            return Refuse("unexpected argument '" + std::string(arg) + "'");
        }
    }
    // The last assignment wins: help over version over verify. This runs only after all arguments
    // were accepted, so "--help --bogus" is still refused.
    if (!line.verify.empty()) line.action = CommandLine::Action::Verify;
    if (version) line.action = CommandLine::Action::Version;
    if (help) line.action = CommandLine::Action::Help;
    return line;
}

std::string HelpText(const std::string& name) {
    return "Usage: " + name +
           " [OPTION]...\n"
           "Backs up removable FAT media (memory cards, USB sticks) as they are plugged in.\n"
           "The settings (ZVL12.ini), the drive map (drives/) and the backups (BACKUP/)\n"
           "lie in the working folder: the current folder unless an option names another.\n"
           "\n"
           "  -C, --folder DIR     work in DIR (made when missing)\n"
           "  -D, --data-folder    work in the user's data folder, $XDG_DATA_HOME/zelvan\n"
           "                       (~/.local/share/zelvan by default; made when missing);\n"
           "                       the backups then go to Zelvan in the pictures folder\n"
           "      --verify PATH    check the backups below PATH (a time, label or serial\n"
           "                       folder, the backup root, or one .xxh128 list) against\n"
           "                       their checksum lists; writes nothing\n"
           "  -h, --help           show this help and exit\n"
           "      --version        show the version and exit\n"
           "\n"
           "Without DISPLAY and WAYLAND_DISPLAY, or with QT_QPA_PLATFORM=offscreen, it runs\n"
           "headless: messages and balloons are lines on standard error, and SIGTERM ends\n"
           "it through its exit command, which saves the settings.\n"
           "Exit status: 0 when it ended through its exit command, 1 when the working\n"
           "folder cannot be used, 2 for a wrong command line. With --verify: 0 when\n"
           "every listed file is as listed, 1 when any is missing or differs.\n"
           "See zelvan(1).\n";
}
