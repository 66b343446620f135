// CopyFileA's host side: replacing, refusing, and failing without leftovers.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/drivefiles.h"
#include "tests/fat/fatfixture.h"
#include "tests/support/drivefiles.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using fattest::FatDrive;
using platform::FileError;
using testsupport::NamesIn;
using testsupport::Quote;

namespace {

// Gives each test a new drive with a 70000-byte NEW.BIN of known time and an empty folder DIR, and
// an empty host folder to copy into.
class CopyTest : public testing::Test {
  protected:
    CopyTest() : drive(fattest::Kind(16)) {
        drive.Put(std::string(70000, 'n'), "::/NEW.BIN",
                  fattest::LocalEpoch(2020, 2, 29, 10, 0, 0));
        drive.Mkdir("::/DIR");
        dest = drive.Temp("dest");
        fs::create_directories(dest);
    }

    FatDrive drive;
    std::string dest;
};

TEST_F(CopyTest, ReplacesAnExistingCopy) {
    std::string target = dest + "/NEW.BIN";
    // The old file is much shorter than the new one and differs in content, so a copy that was
    // skipped or only partly written shows below.
    testsupport::WriteFile(target, "old content");
    auto r = testsupport::CopyFileA(testsupport::CurrentDriveMap(), "E:\\NEW.BIN", target, false);
    ASSERT_TRUE(r.ok()) << platform::DescribeFileError(r.error());
    EXPECT_TRUE(r->verified);
    EXPECT_EQ(r->bytes, 70000u);
    // Compared inside EXPECT_TRUE, so that a failure does not print 70000 characters.
    EXPECT_TRUE(testsupport::ReadFile(target) == std::string(70000, 'n'));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The copy carries the source's modification time, not the time it was made.
    EXPECT_EQ(st.st_mtime, fattest::LocalEpoch(2020, 2, 29, 10, 0, 0));
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    // A temporary left behind shows here.
    EXPECT_EQ(NamesIn(dest), std::vector<std::string>{"NEW.BIN"});
}

TEST_F(CopyTest, RefusesAndLeavesNothing) {
    std::string existing = dest + "/EXISTING.BIN";
    std::string readOnly = dest + "/READONLY.BIN";
    testsupport::WriteFile(existing, "keep");
    testsupport::WriteFile(readOnly, "keep");
    // Takes away the write permission, which is what marks the destination as read-only for the
    // copy.
    chmod(readOnly.c_str(), 0444);
    fs::create_directories(dest + "/ADIR");
    struct Case {
        const char* what;
        std::string source, destination;
        bool failIfExists;
        FileError error;
    };
    // Only the first case asks to fail on an existing file. The read-only one must be refused even
    // though replacing is allowed, and the later ones have a source or a drive that cannot be
    // found.
    const Case cases[] = {
        {"exists", "E:\\NEW.BIN", existing, true, FileError::Exists},
        // Root may write anything; the copy must still keep its hands off.
        {"read-only destination", "E:\\NEW.BIN", readOnly, false, FileError::ReadOnly},
        {"destination is a folder", "E:\\NEW.BIN", dest + "/ADIR", false, FileError::HostIo},
        {"no destination folder", "E:\\NEW.BIN", dest + "/missing/NEW.BIN", false,
         FileError::HostIo},
        {"no such source", "E:\\NONE.BIN", dest + "/NONE.BIN", false, FileError::NotFound},
        {"source is a folder", "E:\\DIR", dest + "/DIR", false, FileError::NotFound},
        {"no such drive", "Q:\\NEW.BIN", dest + "/Q.BIN", false, FileError::NoDrive},
    };
    // All cases share one destination folder, which is looked at once after the loop: a case that
    // touched a kept file or left something behind shows there.
    for (const Case& c : cases) {
        auto r = testsupport::CopyFileA(testsupport::CurrentDriveMap(), c.source, c.destination,
                                        c.failIfExists);
        // Stops the test here if a copy succeeded, as there would be no error to read on the next
        // line.
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
    }
    EXPECT_EQ(testsupport::ReadFile(existing), "keep");
    EXPECT_EQ(testsupport::ReadFile(readOnly), "keep");
    // These are just the three entries made above. A partial NONE.BIN or Q.BIN, a folder DIR or a
    // temporary would be an extra name.
    EXPECT_EQ(NamesIn(dest), (std::vector<std::string>{"ADIR", "EXISTING.BIN", "READONLY.BIN"}));
}

// A small tmpfs, unmounted again however the test ends.
struct ScopedMount {
    // A mount that fails is not an error here: the result is kept in mounted and the tool's output
    // in error, so the caller can skip the test and say why.
    explicit ScopedMount(const std::string& dir, const std::string& options) : dir(dir) {
        fs::create_directories(dir);
        auto r = testsupport::Run("mount -t tmpfs -o " + options + " zlvtest " + Quote(dir));
        mounted = r.status == 0;
        error = r.output;
    }
    ~ScopedMount() {
        // Without the check a failed mount would lead to an unmount of something this object never
        // mounted.
        if (mounted) testsupport::Run("umount " + Quote(dir));
    }
    std::string dir, error;
    bool mounted = false;
};

// A destination that cannot take the file: a full and a read-only tmpfs.
TEST_F(CopyTest, HostFailureLeavesNoTemporary) {
    if (!testsupport::IsRoot()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    struct Case {
        const char* what;
        const char* options;
    };
    // 64k is 65536 bytes, less than the 70000 of NEW.BIN, so the first copy runs out of space. The
    // second file system takes no new file at all.
    const Case cases[] = {{"full", "size=64k"}, {"read-only", "size=64k,ro"}};
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so each case has its own mount, and it is unmounted also
        // when an assertion or a skip leaves the test.
        ScopedMount mnt(drive.Temp(std::string("mnt-") + c.what), c.options);
        if (!mnt.mounted) GTEST_SKIP() << "cannot mount tmpfs: " << mnt.error;
        auto r = testsupport::CopyFileA(testsupport::CurrentDriveMap(), "E:\\NEW.BIN",
                                        mnt.dir + "/NEW.BIN", false);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), FileError::HostIo) << c.what;
        // Must be read while the tmpfs is still mounted; afterwards the path would show the plain
        // folder below it, which is empty in any case.
        EXPECT_TRUE(NamesIn(mnt.dir).empty()) << c.what;
    }
}

}  // namespace
