// The host writer: a temporary file beside the destination, published whole
// or not at all, with errno kept in its errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/host/hostwriter.h"
#include "tests/support/testsupport.h"

using testsupport::NamesIn;

namespace {

// The first writer is destroyed unpublished at the end of the inner block, and only then is the
// folder checked for leftovers, so the second Create starts from an empty folder.
TEST(HostWriter, TemporaryBesideTheNameUntilPublished) {
    testsupport::TempDir dir;
    const std::string path = dir / "new.ZVK";
    {
        auto writer = platform::HostWriter::Create(path);
        ASSERT_TRUE(writer.ok());
        ASSERT_TRUE(writer->Write("dropped", 7).ok());
        const auto names = NamesIn(dir.path());
        ASSERT_EQ(names.size(), 1u);
        // With a start position of 0, rfind can match only at index 0, which makes this a prefix
        // test.
        EXPECT_EQ(names[0].rfind(".zlvpart-", 0), 0u) << names[0];
    }
    EXPECT_TRUE(NamesIn(dir.path()).empty()) << "a dropped writer leaves nothing";

    auto writer = platform::HostWriter::Create(path);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->Write("whole", 5).ok());
    ASSERT_TRUE(writer->file().SetMode(0640).ok());
    ASSERT_TRUE(writer->Publish().ok());
    ASSERT_TRUE(writer->SyncFolder().ok());
    EXPECT_EQ(testsupport::ReadFile(path), "whole");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. The mode was set on the temporary file, so 0640 must
    // survive publishing.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"new.ZVK"});
}

TEST(HostWriter, ErrorsKeepTheSystemsReason) {
    testsupport::TempDir dir;
    auto missing = platform::HostWriter::Create(dir / "no/such/folder.ini");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ENOENT);

    const std::string taken = dir / "taken";
    testsupport::WriteFile(taken, "old");
    // With Replace::Nothing a taken name is no error at Create or Write. The clash surfaces only
    // at Publish, as EEXIST, and the old bytes must still be there.
    auto writer = platform::HostWriter::Create(taken, platform::Replace::Nothing);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->Write("new", 3).ok());
    auto published = writer->Publish();
    ASSERT_FALSE(published.ok()) << "even a writable file stays";
    EXPECT_EQ(published.error().code, EEXIST);
    EXPECT_EQ(testsupport::ReadFile(taken), "old");
}

}  // namespace
