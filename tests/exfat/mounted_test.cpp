/*
 * Copies a card while exfat-fuse has it mounted, compares the copy with the mount by content and
 * time, then deletes one file through the session and looks for it in the mount. One file is
 * written before this mount and one through it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/drivesession.h"
#include "tests/exfat/exfatcard.h"
#include "tests/exfat/treecopy.h"

namespace {

using exfattest::ExfatCard;
using testsupport::Quote;

// A card that exfat-fuse has mounted is read and moved through the mount, as
// a mounted FAT card is: what was written through it since is what is copied.
TEST(MountedTest, CopiedAndDeletedThroughTheMount) {
    if (auto why = exfattest::UnavailableReason(); !why.empty()) GTEST_SKIP() << why;
    ExfatCard card(64, 32, "CARD");
    card.Fill("mkdir \"$M/DCIM\"; head -c 90000 /dev/urandom > \"$M/DCIM/IMG_0001.JPG\"");
    ExfatCard::Mount mount(card);
    // Points E: at the loop device behind the mount instead of the image file the constructor
    // linked.
    testsupport::LinkDrive(card.Temp(""), 'E', mount.device());
    testsupport::RunChecked("head -c 5000 /dev/urandom > " +
                            Quote(mount.folder() + "/DCIM/新しい写真.JPG"));
    exfattest::TreeCopy copied;
    const std::string out = card.Temp("out");
    auto session = exfattest::CopyDrive(card.Map(), out, copied);
    ASSERT_TRUE(session);
    auto diff = testsupport::Run("diff -r " + Quote(mount.folder()) + " " + Quote(out));
    EXPECT_EQ(diff.status, 0) << diff.output;
    // diff compares names and contents but not times, so these are checked apart.
    EXPECT_EQ(exfattest::Times(mount.folder()), exfattest::Times(out));

    platform::FindData found;
    platform::SearchHandle search = session->FindFirst("E:\\DCIM\\*", found);
    ASSERT_TRUE(search);
    // The listing may begin with folder entries such as "." and "..", so it is moved on to the
    // first file. Which of the two files that is does not matter, as found.name is used below.
    while (found.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
        ASSERT_TRUE(session->FindNext(search, found));
    }
    auto gone = session->DeleteFound(search);
    EXPECT_TRUE(gone.ok()) << platform::DescribeFileError(gone.error());
    ASSERT_TRUE(session->Flush().ok());
    EXPECT_FALSE(std::filesystem::exists(mount.folder() + "/DCIM/" + found.name));
}

}  // namespace
