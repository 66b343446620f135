/*
 * Checks CFile against real files in a temporary directory: opening, reading, writing, error
 * numbers, and the status that maps mode bits to a read-only attribute. Results are confirmed by a
 * route other than the CFile under test, such as ReadFile, stat or the system's stat command.
 * Failures are expected as a false return together with the system's errno value in LastError.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "framework/file.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The read-only attribute is the file's write bits; no open for writing may
// touch such a file, also when the test runs as root.
struct RefusalCase {
    const char* name;
    UINT flags;
};

class ReadOnlyFile : public testing::TestWithParam<RefusalCase> {};

TEST_P(ReadOnlyFile, OpenForWritingIsRefusedAndTheFileKept) {
    TempDir dir;
    const std::string path = dir / "IMAGE.ZVK";
    WriteFile(path, "kept bytes");
    // Removes the write bits for owner, group and others.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    CFile file;
    EXPECT_FALSE(file.Open(path, GetParam().flags));
    EXPECT_EQ(file.LastError(), EACCES);
    EXPECT_FALSE(file.IsOpen());
    // The create flags would normally truncate, so the refusal has to come before the file is
    // emptied.
    EXPECT_EQ(ReadFile(path), "kept bytes");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadOnlyFile,
    testing::Values(RefusalCase{"Create", CFile::modeCreate | CFile::modeWrite},
                    RefusalCase{"CreateReadWrite", CFile::modeCreate | CFile::modeReadWrite},
                    RefusalCase{"Write", CFile::modeWrite}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(File, CreateTruncatesAWritableFileAndWritesIt) {
    TempDir dir;
    const std::string path = dir / "out.bin";
    // Longer than the new content, so a missing truncation would leave a visible tail.
    WriteFile(path, "old content that is longer");
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    EXPECT_TRUE(file.Write("new", 3));
    file.Close();
    EXPECT_EQ(ReadFile(path), "new");
}

TEST(File, CreateMakesAMissingFileAndReadReturnsItsBytes) {
    TempDir dir;
    const std::string path = dir / "fresh.bin";
    {
        // The inner scope ends the writer's life before the same path is opened for reading.
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        ASSERT_TRUE(file.Write("0123456789", 10));
    }
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Four of the ten bytes are gone, so a request for 16 returns 6 and the next one 0. A short
    // read and the end of the file are not errors, so LastError stays 0.
    EXPECT_EQ(file.Read(buffer, 16), 6u);  // only what is left
    EXPECT_EQ(file.Read(buffer, 16), 0u);  // at the end
    EXPECT_EQ(file.LastError(), 0);
}

TEST(File, ErrorsCarryTheSystemsErrorNumber) {
    TempDir dir;
    CFile missing;
    EXPECT_FALSE(missing.Open(dir / "no-such-file", CFile::modeRead));
    EXPECT_EQ(missing.LastError(), ENOENT);
    EXPECT_FALSE(missing.LastErrorText().empty());

    CFile full;
    // This Linux device can be opened, but writes to it fail as if the disk were full.
    ASSERT_TRUE(full.Open("/dev/full", CFile::modeWrite));
    const std::string block(4096, 'x');
    // The failure must show in Write itself, not first when the file is closed.
    EXPECT_FALSE(full.Write(block.data(), static_cast<UINT>(block.size())));
    EXPECT_EQ(full.LastError(), ENOSPC);
}

TEST(File, StatusReadOnlyIsTheWriteBitsOfTheMode) {
    TempDir dir;
    const std::string path = dir / "status.bin";
    WriteFile(path, "12345");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path, status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(status.m_attribute & CFile::readOnly, 0);
    EXPECT_EQ(status.m_szFullName, path);

    // Setting the attribute must clear the write bits of owner, group and others, which the mask
    // 0222 checks.
    status.m_attribute |= CFile::readOnly;
    status.m_mtime = 1000000000;  // 2001-09-09
    ASSERT_TRUE(CFile::SetStatus(path, status));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(st.st_mtime, 1000000000);
    // Asks a separate program for the modification time in seconds, as a second opinion to the
    // stat call.
    EXPECT_EQ(testsupport::Run("stat -c %Y " + testsupport::Quote(path)).output, "1000000000\n");

    CFileStatus again;
    ASSERT_TRUE(CFile::GetStatus(path, again));
    EXPECT_NE(again.m_attribute & CFile::readOnly, 0);
    again.m_attribute &= ~CFile::readOnly;
    // Zero means that the time is not changed, so the value set earlier must still be there after
    // SetStatus.
    again.m_mtime = 0;  // left as it is
    ASSERT_TRUE(CFile::SetStatus(path, again));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Clearing the attribute has to give at least the owner the right to write again.
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(st.st_mtime, 1000000000);
    EXPECT_FALSE(CFile::GetStatus(dir / "gone", again));
}

}  // namespace
