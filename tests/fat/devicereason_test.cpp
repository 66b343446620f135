// A card that goes away or turns read-only under a session is told by the
// device's own reason, not as a failing device in general.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/drivefiles.h"
#include "platform/files/drivesession.h"
#include "tests/fat/fatfixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

namespace {

using platform::DriveSession;
using platform::FileError;
using platform::VolumeAccess;

enum class Change { Removed, MadeReadOnly };

struct ReasonCase {
    const char* what;
    Change change;
    FileError expected;
    const char* reason;  // the first line of the box
};

class DeviceReason : public testing::TestWithParam<ReasonCase> {
  protected:
    void SetUp() override {
        if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        drive.Put(std::string(70000, 'a'), "::/FIRST.JPG");
        drive.Put(std::string(90000, 'b'), "::/SECOND.JPG");
        loop = std::make_unique<testsupport::LoopDevice>(drive.image());
        testsupport::LinkDrive(".", 'E', loop->path());
    }
    void TearDown() override {
        if (loop) testsupport::Run("blockdev --setrw " + loop->path());
    }

    // What the card does to the session: the reader stays, the medium goes
    // (no bytes any more), or the medium is locked.
    void Apply(Change change) const {
        if (change == Change::MadeReadOnly) {
            testsupport::RunChecked("blockdev --setro " + loop->path());
            return;
        }
        testsupport::RunChecked("truncate -s 0 " + testsupport::Quote(drive.image()));
        testsupport::RunChecked("losetup -c " + loop->path());
    }

    fattest::FatDrive drive{fattest::Kind(16)};
    std::unique_ptr<testsupport::LoopDevice> loop;
};

// Copies the first file, lets the card change, then copies the second (a
// copy pass) or deletes the first and flushes (a move's delete pass).
TEST_P(DeviceReason, TheDevicesOwnReasonReachesTheText) {
    const ReasonCase& c = GetParam();
    const VolumeAccess access =
        c.change == Change::Removed ? VolumeAccess::Read : VolumeAccess::Write;
    auto session = DriveSession::Open(testsupport::CurrentDriveMap(), 'E', access);
    ASSERT_TRUE(session.ok());
    platform::FindData found;
    platform::SearchHandle search = (*session)->FindFirst("E:\\*", found);
    ASSERT_TRUE(search);
    ASSERT_EQ(found.name, "FIRST.JPG");
    ASSERT_TRUE((*session)->CopyFound(search, drive.Temp("FIRST.JPG"), false, nullptr).ok());

    Apply(c.change);
    FileError error = FileError::NotFound;
    if (c.change == Change::Removed) {
        ASSERT_TRUE((*session)->FindNext(search, found));
        auto copied = (*session)->CopyFound(search, drive.Temp("SECOND.JPG"), false, nullptr);
        ASSERT_FALSE(copied.ok());
        error = copied.error();
    } else {
        // The delete is held until the flush, which meets the locked medium.
        ASSERT_TRUE((*session)->DeleteFound(search).ok());
        auto flushed = (*session)->Flush();
        ASSERT_FALSE(flushed.ok());
        error = flushed.error();
    }
    EXPECT_EQ(error, c.expected);
    const std::string text = platform::DescribeFileError(error);
    EXPECT_EQ(text.rfind(std::string(c.reason) + "\r\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string(c.reason).size() + 2) << "the system's words follow";
    session.value().reset();
    if (c.change == Change::MadeReadOnly) {
        std::string fsck;
        EXPECT_TRUE(drive.FsckClean(&fsck)) << "nothing half-written: " << fsck;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, DeviceReason,
    testing::Values(ReasonCase{"RemovedDuringTheCopy", Change::Removed, FileError::DeviceGone,
                               "デバイスが取り外されました"},
                    ReasonCase{"MadeReadOnlyBeforeTheDeletesReachIt", Change::MadeReadOnly,
                               FileError::DeviceReadOnly, "書き込み禁止のメディアです"}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.what; });

}  // namespace
