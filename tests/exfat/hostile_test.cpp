#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/drivesession.h"
#include "tests/exfat/exfatcard.h"
#include "tests/exfat/treecopy.h"

namespace {

using exfattest::ExfatCard;
using exfattest::LeBytes;

constexpr char kTree[] = R"(
mkdir "$M/loop" "$M/DCIM"
for f in good broken dots slash nul; do echo "$f" > "$M/$f.txt"; done
for i in 1 2 3 4; do
  head -c 9000 /dev/urandom >> "$M/f1.bin"; sync "$M/f1.bin"
  head -c 9000 /dev/urandom >> "$M/f2.bin"; sync "$M/f2.bin"
done
head -c 9000 /dev/urandom > "$M/x1.jpg"; head -c 9000 /dev/urandom > "$M/x2.jpg"
head -c 9000 /dev/urandom > "$M/huge.bin"
echo inside > "$M/DCIM/inside.txt"
)";

// Offsets inside an entry set.
constexpr uint64_t kNameLength = 32 + 3, kValidLength = 32 + 8, kFirstCluster = 32 + 20,
                   kDataLength = 32 + 24, kFirstName = 64 + 2;

// A card whose every kind of damage sits in one file or folder each; the walk
// must end, list only what is safe, and copy nothing the card does not hold.
TEST(HostileTest, DamagedEntriesAreLeftOutOrCopiedShort) {
    if (auto why = exfattest::UnavailableReason(); !why.empty()) GTEST_SKIP() << why;
    ExfatCard card(64, 4);
    card.Fill(kTree);
    auto patchSet = [&card](const std::string& name, uint64_t at, const std::string& bytes) {
        const uint64_t entry = card.FileEntry(name);
        card.Patch(entry + at, bytes);
        card.FixSetChecksum(entry);
    };
    card.Patch(card.FileEntry("broken.txt") + 8, "\x01");  // checksum no longer holds
    patchSet("dots.txt", kNameLength, "\x02");
    patchSet("dots.txt", kFirstName, std::string(".\0.\0", 4));
    patchSet("slash.txt", kFirstName + 4, std::string("/\0", 2));
    patchSet("nul.txt", kFirstName + 2, std::string("\0\0", 2));
    patchSet("loop", kFirstCluster, LeBytes(card.RootCluster(), 4));
    // f1's second cluster leads back to its first.
    const uint32_t f1 =
        exfattest::Le(card.Bytes(card.FileEntry("f1.bin") + kFirstCluster, 4), 0, 4);
    const uint32_t f1next = exfattest::Le(card.Bytes(card.FatOffset() + uint64_t{4} * f1, 4), 0, 4);
    card.Patch(card.FatOffset() + uint64_t{4} * f1next, LeBytes(f1, 4));
    patchSet("x2.jpg", kFirstCluster, card.Bytes(card.FileEntry("x1.jpg") + kFirstCluster, 4));
    // Contiguous over the rest of the heap, into the files written after it.
    patchSet("huge.bin", kValidLength, LeBytes(uint64_t{1} << 40, 8));
    patchSet("huge.bin", kDataLength, LeBytes(uint64_t{1} << 40, 8));

    const std::string out = card.Temp("out");
    exfattest::TreeCopy copied;
    auto session = exfattest::CopyDrive(card.Map(), out, copied);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->UnsafeNamesSeen(), 3u);

    struct Expected {
        const char* path;
        bool complete;
        bool shared;
    };
    const Expected table[] = {
        {"E:\\good.txt", true, false}, {"E:\\DCIM\\inside.txt", true, false},
        {"E:\\f1.bin", false, false},  {"E:\\f2.bin", true, false},
        {"E:\\x1.jpg", true, false},   {"E:\\x2.jpg", false, true},
        {"E:\\huge.bin", false, true},
    };
    for (const Expected& e : table) {
        ASSERT_TRUE(copied.count(e.path)) << e.path;
        const exfattest::Copied& c = copied[e.path];
        EXPECT_TRUE(c.ok) << e.path;
        EXPECT_EQ(c.report.complete, e.complete) << e.path;
        EXPECT_EQ(c.report.verified, e.complete) << e.path;
        EXPECT_EQ(c.report.shared, e.shared) << e.path;
    }
    // The file whose clusters the cross-linked one ran into must stay too.
    EXPECT_TRUE(session->SharesData(copied["E:\\x1.jpg"].entryOffset));
    EXPECT_LE(std::filesystem::file_size(out + "/huge.bin"), 64u << 20);
    // The folder naming the root is listed but never entered.
    EXPECT_TRUE(copied.count("E:\\loop\\"));
    EXPECT_FALSE(copied.count("E:\\loop\\good.txt"));
    // Nothing else: the broken set and the unsafe names are not there.
    EXPECT_EQ(copied.size(), std::size(table) + 2);
}

// A boot region whose checksum fails is no exFAT volume the engine reads.
TEST(HostileTest, BootChecksumIsChecked) {
    if (auto why = exfattest::UnavailableReason(); !why.empty()) GTEST_SKIP() << why;
    ExfatCard card(8, 4);
    const uint32_t serial = exfattest::Le(card.Bytes(100, 4), 0, 4);
    card.Patch(100, LeBytes(serial ^ 1, 4));
    auto session = platform::DriveSession::Open(card.Map(), 'E', platform::VolumeAccess::Read);
    ASSERT_FALSE(session.ok());
    EXPECT_EQ(session.error(), platform::FileError::NotFat);
    // The volume flags lie outside the checksum.
    card.Patch(100, LeBytes(serial, 4));
    card.Patch(106, "\x02");
    EXPECT_TRUE(platform::DriveSession::Open(card.Map(), 'E', platform::VolumeAccess::Read).ok());
}

}  // namespace
