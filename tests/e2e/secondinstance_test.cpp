// The real program, headless: one running program per folder.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/fixture.h"

namespace e2etest {
namespace {

testsupport::CommandResult RunSecond(const std::string& folder) {
    return testsupport::Run("cd " + testsupport::Quote(folder) +
                            " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                            testsupport::Quote(ProgramPath()) + " </dev/null 2>&1");
}

TEST_F(ProgramTest, ASecondProgramInTheSameFolderIsRefusedWithAMessage) {
    Settings({});
    ASSERT_TRUE(program.Start()) << program.Log();
    const testsupport::CommandResult second = RunSecond(dir.path());
    EXPECT_NE(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("[box] Zelvan はこのフォルダで既に動いています。"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("起動中"), std::string::npos) << second.output;
    EXPECT_TRUE(program.Running());
    ASSERT_TRUE(program.Stop()) << program.Log();
    // The lock goes with the first program: the next start is an ordinary one
    // (its log starts empty, so that the first one's start-up is not taken for it).
    std::filesystem::remove(dir / "zelvan.log");
    Program again(dir.path());
    ASSERT_TRUE(again.Start()) << again.Log();
    EXPECT_TRUE(again.Stop()) << again.Log();
}

TEST_F(ProgramTest, ProgramsInDifferentFoldersRunSideBySide) {
    Settings({});
    testsupport::TempDir other;
    WriteSettings(other.path(), {{"DRV-25", "1"}});
    ASSERT_TRUE(program.Start()) << program.Log();
    Program beside(other.path());
    ASSERT_TRUE(beside.Start()) << beside.Log();
    EXPECT_TRUE(beside.Stop()) << beside.Log();
    EXPECT_TRUE(program.Stop()) << program.Log();
}

// A lock file that cannot be opened and locked: the start ends, nothing runs.
struct LockCase {
    const char* name;
    // Puts the hostile thing at ZVL12.lock in `folder`; the prefix the
    // program runs under ("" or a switch to an ordinary user).
    std::string (*make)(const std::string& folder);
};

std::string LinkToAFile(const std::string& folder) {
    std::ofstream target(folder + "/target");
    std::filesystem::create_symlink(folder + "/target", folder + "/ZVL12.lock");
    return "";
}

std::string AFolder(const std::string& folder) {
    std::filesystem::create_directory(folder + "/ZVL12.lock");
    return "";
}

std::string AFifo(const std::string& folder) {
    mkfifo((folder + "/ZVL12.lock").c_str(), 0666);
    return "";
}

std::string RootsFileForAnOrdinaryUser(const std::string& folder) {
    std::ofstream lock(folder + "/ZVL12.lock");
    chmod((folder + "/ZVL12.lock").c_str(), 0644);
    chmod(folder.c_str(), 0777);
    chmod((folder + "/ZVL12.ini").c_str(), 0666);
    return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

class LockFileTest : public ProgramTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockFileTest, EndsTheStartWithTheReason) {
    const bool needsUser = GetParam().make == RootsFileForAnOrdinaryUser;
    if (needsUser && geteuid() != 0) GTEST_SKIP() << "switching to an ordinary user needs root";
    Settings({});
    const std::string prefix = GetParam().make(dir.path());
    const testsupport::CommandResult run =
        testsupport::Run("cd " + testsupport::Quote(dir.path()) +
                         " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 " +
                         prefix + testsupport::Quote(ProgramPath()) + " </dev/null 2>&1");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("[box] ロックファイルを開けないため起動できません。(" + dir.path() +
                              "/ZVL12.lock)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("起動中"), std::string::npos) << run.output;
    // A link is never followed: its target stays as it was.
    if (GetParam().make == LinkToAFile) {
        EXPECT_EQ(std::filesystem::file_size(dir / "target"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockFileTest,
                         ::testing::Values(LockCase{"SymbolicLink", LinkToAFile},
                                           LockCase{"Folder", AFolder}, LockCase{"Fifo", AFifo},
                                           LockCase{"RootsFile", RootsFileForAnOrdinaryUser}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
