/*
 * Checks how a finished temporary file gets its final name through PublishFile. Each case prepares
 * what already stands at that name, publishes, and then looks at both paths: on success the file
 * has moved, on failure the source stays and a protected target is unchanged.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <ostream>
#include <string>

#include "platform/host/hostfs.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

enum class AtFinal { Nothing, WritableFile, ReadOnlyFile, Directory };

struct PublishCase {
    const char* name;
    AtFinal atFinal;
    // 0 stands for success, other values are errno codes.
    int error;        // PublishFile's result
    bool newAtFinal;  // the final name holds the new file afterwards
};

void PrintTo(const PublishCase& c, std::ostream* os) {
    *os << c.name;
}

class ImagePublish : public testing::TestWithParam<PublishCase> {};

TEST_P(ImagePublish, NeverReplacesAReadOnlyFile) {
    const PublishCase& c = GetParam();
    TempDir dir;
    const std::string from = dir / ".new.ZVK.part";
    const std::string to = dir / "new.ZVK";
    WriteFile(from, "new image");
    if (c.atFinal == AtFinal::WritableFile || c.atFinal == AtFinal::ReadOnlyFile) {
        WriteFile(to, "old image");
    }
    if (c.atFinal == AtFinal::ReadOnlyFile) {
        // The mode is set after writing, since a file that is already 0444 could not be opened for
        // writing by an ordinary user.
        ASSERT_EQ(chmod(to.c_str(), 0444), 0);
    }
    if (c.atFinal == AtFinal::Directory) {
        ASSERT_EQ(mkdir(to.c_str(), 0755), 0);
    }

    // A plain POSIX rename needs write permission on the folder, not on the target file, and would
    // replace a read-only image. The expected EEXIST therefore has to come from PublishFile
    // refusing an existing read-only target.
    const auto published = platform::PublishFile(from, to);
    EXPECT_EQ(published ? 0 : published.error().code, c.error);

    if (c.newAtFinal) {
        EXPECT_EQ(ReadFile(to), "new image");
        // The temporary name must be gone as well: publishing moves the file and leaves no second
        // copy.
        EXPECT_FALSE(platform::FileExists(from));
    } else {
        EXPECT_EQ(ReadFile(from), "new image");  // left for the caller to remove
        if (c.atFinal == AtFinal::ReadOnlyFile) {
            EXPECT_EQ(ReadFile(to), "old image");
            EXPECT_TRUE(platform::IsReadOnly(to));
        }
        if (c.atFinal == AtFinal::Directory) {
            EXPECT_TRUE(platform::IsDirectory(to));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImagePublish,
    testing::Values(PublishCase{"FreeName", AtFinal::Nothing, 0, true},
                    PublishCase{"WritableFileIsReplaced", AtFinal::WritableFile, 0, true},
                    PublishCase{"ReadOnlyFileStays", AtFinal::ReadOnlyFile, EEXIST, false},
                    PublishCase{"DirectoryStays", AtFinal::Directory, EISDIR, false}),
    [](const testing::TestParamInfo<PublishCase>& info) { return info.param.name; });

TEST(ImagePublish, MissingSourceIsAnError) {
    TempDir dir;
    // error() is read directly because this call has to fail; the target name must stay free
    // afterwards.
    EXPECT_EQ(platform::PublishFile(dir / "absent", dir / "x.ZVK").error().code, ENOENT);
    EXPECT_FALSE(platform::FileExists(dir / "x.ZVK"));
}

}  // namespace
