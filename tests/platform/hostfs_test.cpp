#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "platform/hostfs.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

TEST(HostFs, CurrentDirectoryFollowsChdir) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    EXPECT_EQ(platform::CurrentDirectory(), fs::canonical(dir.path()).string());
}

TEST(HostFs, FoldersAndPresence) {
    testsupport::TempDir dir;
    EXPECT_TRUE(platform::MakeDirectory(dir / "a"));
    EXPECT_FALSE(platform::MakeDirectory(dir / "a"));    // exists
    EXPECT_FALSE(platform::MakeDirectory(dir / "x/y"));  // one level only
    EXPECT_TRUE(platform::IsDirectory(dir / "a"));
    EXPECT_TRUE(platform::SyncDirectory(dir / "a"));
    EXPECT_FALSE(platform::SyncDirectory(dir / "none"));
    fs::create_symlink(dir / "gone", dir / "dangling");
    EXPECT_FALSE(platform::FileExists(dir / "dangling"));
    EXPECT_FALSE(platform::FileExists(dir / "none"));
    EXPECT_TRUE(platform::FileExists(dir / "a"));
}

TEST(HostFs, ReadOnlyIsTheWriteBits) {
    testsupport::TempDir dir;
    std::string f = dir / "image.ZVK";
    testsupport::WriteFile(f, "data");
    chmod(f.c_str(), 0664);
    EXPECT_FALSE(platform::IsReadOnly(f));
    ASSERT_TRUE(platform::SetReadOnly(f, true));
    EXPECT_TRUE(platform::IsReadOnly(f));
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    ASSERT_TRUE(platform::SetReadOnly(f, false));
    EXPECT_FALSE(platform::IsReadOnly(f));
    EXPECT_FALSE(platform::SetReadOnly(dir / "none", true));
    EXPECT_FALSE(platform::IsReadOnly(dir / "none"));
}

TEST(HostFs, FileOperations) {
    testsupport::TempDir dir;
    std::string a = dir / "a", b = dir / "b";
    testsupport::WriteFile(a, "12345");
    testsupport::WriteFile(b, "old");
    uint64_t size = 0;
    ASSERT_TRUE(platform::FileSize(a, size));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(platform::FileSize(dir.path(), size));  // a folder is no file
    EXPECT_TRUE(platform::SyncFile(a));
    EXPECT_TRUE(platform::SetLastWriteTime(a, 946684800));  // 2000-01-01 00:00:00 UTC
    EXPECT_EQ(fs::last_write_time(a).time_since_epoch(),
              (fs::file_time_type::clock::from_sys(
                   std::chrono::sys_seconds{std::chrono::seconds{946684800}}))
                  .time_since_epoch());
    ASSERT_TRUE(platform::RenameFile(a, b));  // replaces
    EXPECT_EQ(testsupport::ReadFile(b), "12345");
    EXPECT_FALSE(platform::FileExists(a));
    EXPECT_TRUE(platform::RemoveFile(b));
    EXPECT_FALSE(platform::RemoveFile(b));
}

}  // namespace
