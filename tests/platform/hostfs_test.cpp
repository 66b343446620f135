/*
 * Runs the thin layer over the host's files against a real temporary folder: folders, presence,
 * the read-only state, times and status, and following links. Calls that can fail return a result
 * whose error carries the errno code, while the yes-or-no queries answer false for a missing path.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "platform/host/hostfs.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

TEST(HostFs, CurrentDirectoryFollowsChdir) {
    testsupport::TempDir dir;
    // Declared after dir, so the old directory is restored before the temporary one is deleted.
    testsupport::ScopedChdir here(dir.path());
    // The system reports the directory with links resolved, so the expected path has to be made
    // canonical as well.
    EXPECT_EQ(platform::CurrentDirectory(), fs::canonical(dir.path()).string());
}

TEST(HostFs, FoldersAndPresence) {
    testsupport::TempDir dir;
    EXPECT_TRUE(platform::MakeDirectory(dir / "a").ok());
    EXPECT_EQ(platform::MakeDirectory(dir / "a").error().code, EEXIST);
    EXPECT_EQ(platform::MakeDirectory(dir / "x/y").error().code, ENOENT);  // one level only
    EXPECT_TRUE(platform::IsDirectory(dir / "a"));
    EXPECT_TRUE(platform::SyncDirectory(dir / "a").ok());
    EXPECT_EQ(platform::SyncDirectory(dir / "none").error().code, ENOENT);
    // The link itself exists, but presence is judged by its target.
    fs::create_symlink(dir / "gone", dir / "dangling");
    EXPECT_FALSE(platform::FileExists(dir / "dangling"));
    EXPECT_FALSE(platform::FileExists(dir / "none"));
    EXPECT_TRUE(platform::FileExists(dir / "a"));
}

TEST(HostFs, ReadOnlyIsTheWriteBits) {
    testsupport::TempDir dir;
    std::string f = dir / "image.ZVK";
    testsupport::WriteFile(f, "data");
    // Set explicitly because the mode of a new file depends on the umask.
    chmod(f.c_str(), 0664);
    EXPECT_FALSE(platform::IsReadOnly(f));
    ASSERT_TRUE(platform::SetReadOnly(f, true).ok());
    EXPECT_TRUE(platform::IsReadOnly(f));
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // All write bits must go, not just the owner's: 0664 becomes 0444, with the read bits kept.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    ASSERT_TRUE(platform::SetReadOnly(f, false).ok());
    EXPECT_FALSE(platform::IsReadOnly(f));
    EXPECT_EQ(platform::SetReadOnly(dir / "none", true).error().code, ENOENT);
    EXPECT_FALSE(platform::IsReadOnly(dir / "none"));
}

TEST(HostFs, FileOperations) {
    testsupport::TempDir dir;
    std::string a = dir / "a";
    testsupport::WriteFile(a, "12345");
    EXPECT_TRUE(platform::SetLastWriteTime(a, 946684800).ok());  // 2000-01-01 00:00:00 UTC
    // The file clock may count from another epoch than the system clock, so the expected time is
    // converted before comparing.
    EXPECT_EQ(fs::last_write_time(a).time_since_epoch(),
              (fs::file_time_type::clock::from_sys(
                   std::chrono::sys_seconds{std::chrono::seconds{946684800}}))
                  .time_since_epoch());
    auto status = platform::FileStatus(a);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status->size, 5u);
    EXPECT_EQ(status->lastWriteTime, 946684800);
    EXPECT_FALSE(status->directory);
    EXPECT_EQ(status->fullName, fs::canonical(a).string());
    EXPECT_TRUE(platform::FileStatus(dir.path())->directory);
    EXPECT_EQ(platform::FileStatus(dir / "none").error().code, ENOENT);
}

// A link is followed to the end of its chain, relative targets from the link's folder.
TEST(HostFs, FollowLinksFindsTheTarget) {
    // two leads to one by an absolute target, and one leads on by a relative target, which counts
    // from the folder of the link and not from the current directory. A dangling link gives the
    // path it points to, although nothing is there, and a path that is no link comes back
    // unchanged.
    testsupport::TempDir dir;
    fs::create_directories(dir / "real");
    testsupport::WriteFile(dir / "real/ZVL12.ini", "x");
    fs::create_symlink("real/ZVL12.ini", dir / "one");
    fs::create_symlink(dir / "one", dir / "two");
    fs::create_symlink("gone.ini", dir / "dangling");
    fs::create_symlink("loop", dir / "loop");
    EXPECT_EQ(platform::FollowLinks(dir / "two"), dir / "real/ZVL12.ini");
    EXPECT_EQ(platform::FollowLinks(dir / "real/ZVL12.ini"), dir / "real/ZVL12.ini");
    EXPECT_EQ(platform::FollowLinks(dir / "dangling"), dir / "gone.ini");
    EXPECT_EQ(platform::FollowLinks(dir / "none"), dir / "none");
    EXPECT_EQ(platform::FollowLinks(dir / "loop"), dir / "loop");  // stops, never hangs
}

}  // namespace
