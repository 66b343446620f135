/*
 * Checks the errno value MissingFolderError gives for a path: 0 for a folder, otherwise the reason
 * there is none. A table runs one test over a small prepared folder. The permission case needs
 * another user, so a forked child gives up root, asks, and returns the answer as its exit status.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host/missingfolder.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

struct MissingCase {
    const char* name;
    const char* path;  // below the test's folder, which holds the folder "dir" and the file "file"
    int error;
};

class MissingFolder : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingFolder, TellsWhyThePathIsNoFolder) {
    const MissingCase& c = GetParam();
    testsupport::TempDir dir;
    fs::create_directory(dir / "dir");
    testsupport::WriteFile(dir / "file", "x");
    // The empty path is passed as it is; joined to dir it would name something below the test's
    // folder instead.
    const std::string path = *c.path == '\0' ? std::string() : dir / c.path;
    EXPECT_EQ(platform::MissingFolderError(path), c.error) << std::strerror(c.error);
    EXPECT_EQ(testsupport::NamesIn(dir.path()), (std::vector<std::string>{"dir", "file"}))
        << "nothing is made";
}

const MissingCase kMissingCases[] = {
    {"AFolder", "dir", 0},
    {"AFolderWithATrailingSeparator", "dir/", 0},
    {"AFileInTheWay", "file", EEXIST},
    {"AFileAlongThePath", "file/sub/deeper", ENOTDIR},
    {"NothingThereYet", "dir/new/deeper", ENOENT},
    {"TheEmptyPath", "", ENOENT},
};

INSTANTIATE_TEST_SUITE_P(Table, MissingFolder, testing::ValuesIn(kMissingCases),
                         [](const testing::TestParamInfo<MissingCase>& info) {
                             return std::string(info.param.name);
                         });

// Root may write anywhere, so the refusal is seen as the user nobody.
TEST(MissingFolderPermission, AFolderAboveThatTakesNoEntryIsNamed) {
    if (!testsupport::IsRoot()) GTEST_SKIP() << "needs root to drop to another user";
    testsupport::TempDir dir;
    // With 0755 the other user may search this folder but not write in it, so EACCES answers for
    // making an entry, not for reaching it.
    chmod(dir.path().c_str(), 0755);
    const std::string path = dir / "new/deeper";
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process has no right left to change it.
        // 101 marks a failed drop and differs from EACCES.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(101);
        _exit(platform::MissingFolderError(path));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EACCES);
}

}  // namespace
