/*
 * Checks ParseCommandLine against a table of argument lists. Each row of the table becomes a test
 * of its own, which builds an argument vector, parses it and compares the action, the error text
 * and the folder choices with the row. A new case needs just a new row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commandline.h"

namespace {

using Action = CommandLine::Action;

struct LineCase {
    const char* name;
    std::vector<const char*> args;  // after the program's name
    Action action;
    std::string folder;
    bool dataFolder;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name, where it
// would otherwise dump the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineParse : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineParse, TellsWhatToDo) {
    const LineCase& c = GetParam();
    // The program's name takes the place of argv[0], so a row with no arguments is parsed with a
    // count of 1.
    std::vector<const char*> argv{"zelvan"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.action, c.action) << line.error;
    // An error text has to be there exactly when the action is Fail: a failure without words
    // breaks the test, and so does a message left on a line that parsed.
    EXPECT_EQ(line.error.empty(), c.action != Action::Fail) << line.error;
    // After a failure the folder fields are not compared, so the empty folder and false in the
    // Fail rows are mere fillers.
    if (c.action == Action::Fail) return;
    EXPECT_EQ(line.folder, c.folder);
    EXPECT_EQ(line.dataFolder, c.dataFolder);
}

// Some rows fix precedence: the word after -C is its value even when it looks like an option, help
// beats version in either role, and an unknown option fails the line even after --help.
const LineCase kLineCases[] = {
    {"NothingRunsInTheCurrentFolder", {}, Action::Run, "", false},
    {"ShortFolder", {"-C", "/srv/cards"}, Action::Run, "/srv/cards", false},
    {"ShortFolderJoined", {"-Ccards"}, Action::Run, "cards", false},
    {"LongFolder", {"--folder", "a b"}, Action::Run, "a b", false},
    {"LongFolderWithEquals", {"--folder=x"}, Action::Run, "x", false},
    {"DataFolder", {"--data-folder"}, Action::Run, "", true},
    {"ShortDataFolder", {"-D"}, Action::Run, "", true},
    {"Help", {"--help"}, Action::Help, "", false},
    {"ShortHelp", {"-h"}, Action::Help, "", false},
    {"Version", {"--version"}, Action::Version, "", false},
    {"HelpWinsOverVersion", {"--version", "--help"}, Action::Help, "", false},
    {"FolderNamedLikeAnOption", {"-C", "--help"}, Action::Run, "--help", false},
    {"UnknownLongOption", {"--verbose"}, Action::Fail, "", false},
    {"UnknownShortOption", {"-x"}, Action::Fail, "", false},
    {"QtOptionsAreNotOurs", {"-platform", "offscreen"}, Action::Fail, "", false},
    {"PlainArgument", {"cards"}, Action::Fail, "", false},
    {"FolderMissing", {"-C"}, Action::Fail, "", false},
    {"FolderEmpty", {"--folder="}, Action::Fail, "", false},
    {"TwoFolders", {"-C", "a", "-C", "b"}, Action::Fail, "", false},
    {"FolderAndDataFolder", {"-D", "-C", "a"}, Action::Fail, "", false},
    {"UnknownAfterHelp", {"--help", "--bogus"}, Action::Fail, "", false},
    {"Verify", {"--verify", "BACKUP/CARD"}, Action::Verify, "", false},
    {"VerifyWithEquals", {"--verify=BACKUP"}, Action::Verify, "", false},
    {"VerifyMissingPath", {"--verify"}, Action::Fail, "", false},
    {"VerifyTwice", {"--verify", "a", "--verify", "b"}, Action::Fail, "", false},
};

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineParse, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and made of ASCII letters and digits.
                             return std::string(info.param.name);
                         });

}  // namespace
