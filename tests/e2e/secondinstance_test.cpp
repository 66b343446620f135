// The real program, headless: one running program per folder.
#include <filesystem>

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

}  // namespace
}  // namespace e2etest
