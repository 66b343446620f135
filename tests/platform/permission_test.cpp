/*
 * Checks that an image's own file mode decides what an ordinary user gets from a volume query or a
 * raw open. The test prepares image and drive link as root; AsNobody then forks a child that drops
 * its rights and runs one probe, whose outcome Code packs into the exit status. Without root the
 * test is skipped.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/volumequery.h"
#include "platform/rawvolume.h"
#include "tests/support/testsupport.h"

using platform::DeviceError;

namespace {

// Runs `probe` as the unprivileged user nobody in a child; its exit code is
// the DeviceError it saw, or 100 for success.
int AsNobody(int (*probe)()) {
    pid_t child = fork();
    if (child == 0) {
        // Group before user: once setuid has run, setgid would be refused.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(101);
        _exit(probe());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which matches neither 100 nor an error code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Code(bool ok, DeviceError e) {
    // On success e is ignored; callers pass Io there only to avoid asking a good result for its
    // error.
    return ok ? 100 : static_cast<int>(e);
}

TEST(Permission, UnreadableImageIsRefusedQuietly) {
    if (!testsupport::IsRoot()) GTEST_SKIP() << "needs root to drop to another user";
    testsupport::TempDir dir;
    // Lets the other user reach the image, so that a refusal comes from the image's mode.
    chmod(dir.path().c_str(), 0755);
    testsupport::ScopedChdir here(dir.path());
    std::string img = dir / "card.img";
    testsupport::MakeFatImage(img, 1440, 12, 0x12345678, "LOCKED");
    testsupport::LinkDrive(dir.path(), 'E', img);
    chmod((dir / "drives").c_str(), 0755);

    chmod(img.c_str(), 0000);
    const int access = static_cast<int>(DeviceError::Access);
    EXPECT_EQ(AsNobody([] {
                  auto q = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E');
                  return Code(q.ok(), q.ok() ? DeviceError::Io : q.error());
              }),
              access);
    chmod(img.c_str(), 0444);
    EXPECT_EQ(AsNobody([] {
                  auto q = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E');
                  return Code(q.ok(), q.ok() ? DeviceError::Io : q.error());
              }),
              100);
    EXPECT_EQ(AsNobody([] {
                  auto v = platform::RawVolume::Open(testsupport::CurrentDriveMap(), 'E',
                                                     platform::VolumeAccess::Write);
                  return Code(v.ok(), v.ok() ? DeviceError::Io : v.error());
              }),
              access);
}

}  // namespace
