// The program's command line as a user meets it: answers, refusals and the
// working folder, on the real binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

using testsupport::Quote;

std::string Binary() {
    const char* binary = std::getenv("ZLV_TEST_BIN");
    return binary != nullptr && std::filesystem::exists(binary) ? binary : "";
}

// The program in `folder` without a display; stdout and stderr together.
testsupport::CommandResult RunIn(const std::string& folder, const std::string& args,
                                 const std::string& prefix = "") {
    return testsupport::Run("cd " + Quote(folder) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                            prefix + " " + Quote(Binary()) + " " + args);
}

struct AnswerCase {
    const char* name;
    const char* args;
    int status;
    const char* says;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class StartAnswer : public testing::TestWithParam<AnswerCase> {
  protected:
    void SetUp() override {
        if (Binary().empty()) GTEST_SKIP() << "ZLV_TEST_BIN does not name the program";
    }
};

// Each answer comes at once, and none of them makes anything where it is run.
TEST_P(StartAnswer, AnswersAndLeavesTheFolderAlone) {
    const AnswerCase& c = GetParam();
    testsupport::TempDir dir;
    const testsupport::CommandResult r = RunIn(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_TRUE(testsupport::NamesIn(dir.path()).empty());
}

const AnswerCase kAnswerCases[] = {
    {"Version", "--version", 0, "zelvan 1.0.0\n"},
    {"Help", "--help", 0, "-C, --folder DIR"},
    {"UnknownOption", "--bogus", 2, "zelvan: unknown option '--bogus'"},
    {"UnknownOptionAfterAFolder", "-C made --bogus", 2, "unknown option '--bogus'"},
    {"Argument", "card.img", 2, "unexpected argument 'card.img'"},
    {"FolderMissing", "-C", 2, "needs a folder"},
};

INSTANTIATE_TEST_SUITE_P(Lines, StartAnswer, testing::ValuesIn(kAnswerCases),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                             return std::string(info.param.name);
                         });

struct FolderCase {
    const char* name;
    const char* args;
    const char* env;     // before the program
    const char* workIn;  // relative to the test's folder
    const char* root;    // the backup root, relative to it too
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class StartFolder : public testing::TestWithParam<FolderCase> {
  protected:
    void SetUp() override {
        if (Binary().empty()) GTEST_SKIP() << "ZLV_TEST_BIN does not name the program";
    }
};

// Started, told to end by SIGTERM once up: the settings and the backup root
// are in the working folder, and nothing is left where it was started.
TEST_P(StartFolder, WorksInTheFolderItIsGiven) {
    const FolderCase& c = GetParam();
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "start");
    // Pictures in a folder of their own, for the cases that name this config.
    std::filesystem::create_directories(dir / "conf");
    testsupport::WriteFile(dir / "conf/user-dirs.dirs",
                           "# written by the desktop\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    const std::string log = dir / "zelvan.log";
    const std::string script = c.env + std::string(" ") + Quote(Binary()) + " " + c.args + " 2>" +
                               Quote(log) + " & pid=$!; " +
                               "for i in $(seq 600); do grep -q 起動中 " + Quote(log) +
                               " && break; kill -0 $pid || break; sleep 0.1; done; "
                               "kill -TERM $pid; wait $pid";
    const testsupport::CommandResult r =
        RunIn(dir / "start", "", "HOME=" + Quote(dir / "home") + " sh -c " + Quote(script));
    EXPECT_EQ(r.status, 0) << testsupport::ReadFile(log);
    const std::string work = dir / c.workIn;
    EXPECT_TRUE(std::filesystem::is_regular_file(work + "/ZVL12.ini"))
        << testsupport::ReadFile(log);
    EXPECT_TRUE(std::filesystem::is_directory(dir / c.root)) << c.root;
    EXPECT_NE(testsupport::ReadFile(work + "/ZVL12.ini").find("DEFDIR=" + (dir / c.root) + "\n"),
              std::string::npos)
        << testsupport::ReadFile(work + "/ZVL12.ini");
    if (work != dir / "start") {
        EXPECT_TRUE(testsupport::NamesIn(dir / "start").empty());
    }
}

const FolderCase kFolderCases[] = {
    {"CurrentFolderByDefault", "", "", "start", "start/BACKUP"},
    {"FolderMadeWithItsParents", "-C ../cards/desk", "", "cards/desk", "cards/desk/BACKUP"},
    {"LongFolder", "--folder=../cards", "", "cards", "cards/BACKUP"},
    // In the data folder the backups go to a folder the user sees.
    {"DataFolderOfXdg", "--data-folder", "XDG_DATA_HOME=\"$PWD/../xdg\"", "xdg/zelvan",
     "home/Zelvan"},
    {"DataFolderInTheHome", "-D", "XDG_DATA_HOME=", "home/.local/share/zelvan", "home/Zelvan"},
    {"RelativeXdgDataHomeIsIgnored", "-D", "XDG_DATA_HOME=rel", "home/.local/share/zelvan",
     "home/Zelvan"},
    {"DataFolderWithThePicturesFolder", "-D", "XDG_CONFIG_HOME=\"$PWD/../conf\"",
     "home/.local/share/zelvan", "home/Bilder/Zelvan"},
};

INSTANTIATE_TEST_SUITE_P(Folders, StartFolder, testing::ValuesIn(kFolderCases),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

// A folder the user may not write: the start ends with the reason instead of a
// run whose settings and backups would be lost.
TEST(StartRefusal, AnUnwritableFolderEndsTheStartWithTheReason) {
    if (Binary().empty()) GTEST_SKIP() << "ZLV_TEST_BIN does not name the program";
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "locked");
    std::string as;
    if (testsupport::IsRoot()) {
        // Root writes everywhere: the user of the check is nobody.
        if (!testsupport::HaveCommand("setpriv")) GTEST_SKIP() << "setpriv is needed as root";
        testsupport::RunChecked("chmod 755 " + Quote(dir.path()));
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    } else {
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    }
    const testsupport::CommandResult inside = RunIn(dir / "locked", "", as);
    EXPECT_EQ(inside.status, 1) << inside.output;
    EXPECT_NE(inside.output.find("zelvan: the current folder cannot be written: "),
              std::string::npos)
        << inside.output;
    const testsupport::CommandResult below = RunIn(dir.path(), "-C locked/sub", as);
    EXPECT_EQ(below.status, 1) << below.output;
    EXPECT_NE(below.output.find("zelvan: cannot work in 'locked/sub': "), std::string::npos)
        << below.output;
    EXPECT_TRUE(testsupport::NamesIn(dir / "locked").empty());
}

}  // namespace
