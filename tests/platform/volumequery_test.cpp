/*
 * Builds small FAT, exFAT, NTFS and ext4 images with the usual formatting tools, puts them behind
 * drive E in a temporary folder and checks the file system name, serial and label that QueryVolume
 * gives, or its error. A builder makes medium.img first, and the query then goes through
 * CurrentDriveMap. In the suite of good media the test links the drive itself; in the failing one
 * the builder does so or leaves it out. The damaged images at the end test mainly that the query
 * returns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/files/volumequery.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"
#include "tests/support/volumewindow.h"

using platform::DeviceError;
using testsupport::Quote;
using testsupport::RunChecked;

namespace {

// Builds the medium at `img` inside `dir`.
using Builder = std::function<void(const testsupport::TempDir& dir, const std::string& img)>;

struct QueryCase {
    const char* name;
    Builder build;
    std::string fileSystem;
    // Always 32 bits, so the longer identifiers of NTFS and ext4 are expected in part only.
    uint32_t serial;
    std::string label;
};

void Fat(const std::string& img, uint64_t kib, int bits, uint32_t serial,
         const std::string& label) {
    testsupport::MakeFatImage(img, kib, bits, serial, label);
}

// A Japanese label in the root entry, written as code page 932 bytes.
void JapaneseLabel(const std::string& img, int bits, const std::string& utf8) {
    // FAT32 calls for at least 65525 clusters. 16 MiB has only 32768 sectors, too few even at one
    // sector a cluster, while 40 MiB has 81920.
    Fat(img, bits == 32 ? 40 * 1024 : 16 * 1024, bits, 0x0BADF00D, "PLACEHOLDER");
    // The placeholder has eleven characters and so fills the whole name field of the entry.
    testsupport::PatchLabelEntry(img, "PLACEHOLDER", testsupport::Cp932Bytes(utf8));
    // Shows that the image itself is right before QueryVolume is judged by it. A failure leaves
    // only this helper; the calling test still runs on.
    ASSERT_EQ(testsupport::MtoolsLabel(img), utf8);
}

// FAT32 with 512-byte clusters, so that 40 files push the label into a later
// cluster of the root chain.
void Fat32LabelBeyondFirstCluster(const testsupport::TempDir& dir, const std::string& img) {
    RunChecked("rm -f " + Quote(img) + " && mkfs.fat -C -F 32 -s 1 -i 00C0FFEE " + Quote(img) +
               " 40960 >/dev/null");
    testsupport::WriteFile(dir / "f", "x");
    std::string copies;
    // A cluster holds 512 / 32 = 16 directory entries, so 40 short names fill two clusters and
    // half of a third.
    for (int i = 0; i < 40; ++i) {
        copies +=
            " && mcopy -i " + Quote(img) + " " + Quote(dir / "f") + " ::F" + std::to_string(i);
    }
    // The copies begin with " && " and need a command in front; the chain stops at the first that
    // fails.
    RunChecked("true" + copies);
    // Set after the files, as a label made before them would stand in the first cluster.
    RunChecked("mlabel -i " + Quote(img) + " ::LATER");
    ASSERT_EQ(testsupport::Run("fatlabel " + Quote(img)).output, "LATER\n");
}

void PartitionedFat32(const testsupport::TempDir&, const std::string& img) {
    testsupport::MakeEmptyImage(img, 80ull * 1024 * 1024);
    testsupport::WritePartitionTable(img, "label: dos\nstart=2048, type=c\n");
    // The partition runs from sector 2048 to the end of the image: 163840 - 2048 = 161792 sectors,
    // halved to 80896 because mkfs.fat counts blocks of 1 KiB. Its offset, though, is given in
    // sectors.
    RunChecked("mkfs.fat --offset 2048 -F 32 -i 2468ACE0 -n PART32 " + Quote(img) + " " +
               std::to_string((80 * 1024 * 2 - 2048) / 2) + " >/dev/null");
}

class VolumeQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(VolumeQuery, ReportsWhatWindowsWould) {
    const QueryCase& c = GetParam();
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    std::string img = dir / "medium.img";
    c.build(dir, img);
    testsupport::LinkDrive(dir.path(), 'E', img);
    auto found = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E');
    ASSERT_TRUE(found.ok()) << platform::DescribeDeviceError(found.error());
    EXPECT_EQ(found->fileSystem, c.fileSystem);
    EXPECT_EQ(found->serial, c.serial);
    EXPECT_EQ(found->label, c.label);
}

INSTANTIATE_TEST_SUITE_P(
    Media, VolumeQuery,
    testing::Values(
        QueryCase{"Fat12", [](auto&, auto& img) { Fat(img, 1440, 12, 0x1A2B003C, "FLOPPY"); },
                  "FAT", 0x1A2B003C, "FLOPPY"},
        QueryCase{"Fat16", [](auto&, auto& img) { Fat(img, 32 * 1024, 16, 0xCAFE0001, "CARD16"); },
                  "FAT", 0xCAFE0001, "CARD16"},
        QueryCase{"Fat32", [](auto&, auto& img) { Fat(img, 64 * 1024, 32, 0xFFFFFFFF, "CARD32"); },
                  "FAT32", 0xFFFFFFFF, "CARD32"},
        QueryCase{"Fat16NoLabel", [](auto&, auto& img) { Fat(img, 16 * 1024, 16, 0, ""); }, "FAT",
                  0, ""},
        QueryCase{"LabelOnlyInBootSector",
                  [](auto&, auto& img) {
                      Fat(img, 1440, 12, 0x11112222, "BOOTONLY");
                      // The deleted entry leaves the boot sector's copy alone.
                      testsupport::PatchLabelEntry(img, "BOOTONLY   ", "\xE5OOTONLY");
                      ASSERT_EQ(testsupport::MtoolsLabel(img), "");
                      // 0x2B is where the boot sector of FAT12 and FAT16 keeps its eleven-byte
                      // label. It still holds the name, yet the case expects an empty label, so
                      // this copy must not be reported.
                      ASSERT_NE(testsupport::DdRange(img, 0x2B, 11).find("BOOTONLY"),
                                std::string::npos);
                  },
                  "FAT", 0x11112222, ""},
        QueryCase{"JapaneseLabelFat16", [](auto&, auto& img) { JapaneseLabel(img, 16, "ラベル"); },
                  "FAT", 0x0BADF00D, "ラベル"},
        QueryCase{"JapaneseLabelFat32",
                  [](auto&, auto& img) { JapaneseLabel(img, 32, "ﾃﾞｼﾞｶﾒ写真"); }, "FAT32",
                  0x0BADF00D, "ﾃﾞｼﾞｶﾒ写真"},
        QueryCase{"KanjiLeadByteE5StoredAs05",
                  [](auto&, auto& img) {
                      Fat(img, 1440, 12, 0x0BADF00D, "PLACEHOLDER");
                      std::string raw = testsupport::Cp932Bytes("蕁蘂");
                      ASSERT_EQ(raw[0], '\xE5');
                      // A first byte of 0xE5 would mean a deleted entry, so FAT stores 0x05 for a
                      // name that really begins with it, and the reader has to turn it back.
                      raw[0] = '\x05';
                      testsupport::PatchLabelEntry(img, "PLACEHOLDER", raw);
                  },
                  "FAT", 0x0BADF00D, "蕁蘂"},
        QueryCase{"Fat32LabelInLaterRootCluster", Fat32LabelBeyondFirstCluster, "FAT32", 0x00C0FFEE,
                  "LATER"},
        QueryCase{"Fat32InFirstMbrPartition", PartitionedFat32, "FAT32", 0x2468ACE0, "PART32"},
        QueryCase{"Exfat",
                  [](auto&, auto& img) {
                      testsupport::MakeEmptyImage(img, 8 * 1024 * 1024);
                      RunChecked("mkfs.exfat -L EXLBL " + Quote(img) + " >/dev/null");
                      // Set after formatting, so that there is a fixed serial to expect.
                      RunChecked("tune.exfat -I 0x1234ABCD " + Quote(img) + " >/dev/null");
                  },
                  "exFAT", 0x1234ABCD, "EXLBL"},
        QueryCase{"Ntfs",
                  [](auto&, auto& img) {
                      testsupport::MakeEmptyImage(img, 16 * 1024 * 1024);
                      RunChecked("mkfs.ntfs -q -F -f -L NTLBL " + Quote(img) + " >/dev/null");
                      // An NTFS serial has 64 bits, of which the low 32 are expected:
                      // 1122334455667788 gives 55667788.
                      RunChecked("ntfslabel --new-serial=1122334455667788 " + Quote(img) +
                                 " >/dev/null");
                  },
                  "NTFS", 0x55667788, "NTLBL"},
        QueryCase{"Ext4",
                  [](auto&, auto& img) {
                      testsupport::MakeEmptyImage(img, 8 * 1024 * 1024);
                      // ext4 has a UUID in place of a serial. Its second four bytes, 89ab-cdef,
                      // are expected as the number 0x89ABCDEF.
                      RunChecked("mkfs.ext4 -q -F -L E4 -U 01234567-89ab-cdef-0123-456789abcdef " +
                                 Quote(img));
                  },
                  "EXT4", 0x89ABCDEF, "E4"}),
    [](const testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

struct FailCase {
    const char* name;
    Builder build;
    DeviceError error;
};

class VolumeQueryFails : public testing::TestWithParam<FailCase> {};

// Unlike VolumeQuery, this test makes no link itself, since a missing or dangling one is among the
// cases.
TEST_P(VolumeQueryFails, Quietly) {
    const FailCase& c = GetParam();
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    c.build(dir, dir / "medium.img");
    auto found = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E');
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), c.error);
}

// Has the signature of a Builder, so it can stand alone as the DanglingLink case, where nothing
// has made the image it links to.
void LinkTo(const testsupport::TempDir& dir, const std::string& img) {
    testsupport::LinkDrive(dir.path(), 'E', img);
}

// Nothing behind the letter is NoEntry, a file without bytes is NoMedium, and bytes that show no
// known file system are Unrecognised.
INSTANTIATE_TEST_SUITE_P(
    Media, VolumeQueryFails,
    testing::Values(FailCase{"NoDriveMap", [](auto&, auto&) {}, DeviceError::NoEntry},
                    FailCase{"DanglingLink", LinkTo, DeviceError::NoEntry},
                    FailCase{"EmptyFile",
                             [](auto& dir, auto& img) {
                                 testsupport::WriteFile(img, "");
                                 LinkTo(dir, img);
                             },
                             DeviceError::NoMedium},
                    FailCase{"Zeros",
                             [](auto& dir, auto& img) {
                                 testsupport::MakeEmptyImage(img, 4 * 1024 * 1024);
                                 LinkTo(dir, img);
                             },
                             DeviceError::Unrecognised},
                    FailCase{"RandomBytes",
                             [](auto& dir, auto& img) {
                                 // As long as the image of zeros, 4 MiB, but with other bytes on
                                 // each run, so a failure here may not repeat.
                                 RunChecked("head -c 4194304 /dev/urandom > " + Quote(img));
                                 LinkTo(dir, img);
                             },
                             DeviceError::Unrecognised}),
    [](const testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// Damaged FAT media: the query may succeed or fail, but it returns.
TEST(VolumeQueryDamaged, ReturnsWithoutHangingOrCrashing) {
    struct Case {
        const char* name;
        Builder damage;
    } cases[] = {
        {"cut after the boot sector",
         [](auto&, auto& img) { RunChecked("truncate -s 1024 " + Quote(img)); }},
        {"zero sectors per cluster",
         [](auto&, auto& img) {
             // Byte 13 of the boot sector is the sectors per cluster, a divisor when clusters are
             // counted. Without conv=notrunc dd would cut the image off after the patched byte.
             RunChecked("printf '\\000' | dd of=" + Quote(img) +
                        " bs=1 seek=13 conv=notrunc status=none");
         }},
        {"huge FAT size",
         [](auto&, auto& img) {
             // The octal bytes are 0x7FFFFFFF, low byte first, in the FAT32 field for sectors per
             // FAT. Multiplied by 512 this no longer fits 32 bits.
             RunChecked("printf '\\377\\377\\377\\177' | dd of=" + Quote(img) +
                        " bs=1 seek=36 conv=notrunc status=none");
         }},
        {"root cluster out of range",
         [](auto&, auto& img) {
             // Makes the root cluster 0x0FFFFFFF, far beyond the clusters of a 40 MiB image.
             RunChecked("printf '\\377\\377\\377\\017' | dd of=" + Quote(img) +
                        " bs=1 seek=44 conv=notrunc status=none");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        testsupport::ScopedChdir here(dir.path());
        std::string img = dir / "medium.img";
        // A fresh image for each case, so that the damages do not add up.
        Fat(img, 40ull * 1024, 32, 0x01020304, "DAMAGED");
        c.damage(dir, img);
        testsupport::LinkDrive(dir.path(), 'E', img);
        auto found = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E');
        // Either outcome will do, but a success has to name a file system.
        if (found.ok()) {
            EXPECT_FALSE(found->fileSystem.empty());
        }
    }
}

// A root chain that points back at itself is walked a bounded number of times.
TEST(VolumeQueryDamaged, LoopingFat32RootChainEnds) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    std::string img = dir / "medium.img";
    RunChecked("mkfs.fat -C -F 32 -s 1 -i 0000BEEF " + Quote(img) + " 40960 >/dev/null");
    testsupport::WriteFile(dir / "f", "x");
    // 20 files are more than the 16 entries of a 512-byte cluster, so the first root cluster is
    // full. A free entry in it would end the directory before the chain is followed.
    for (int i = 0; i < 20; ++i) testsupport::McopyInto(img, dir / "f", "::G" + std::to_string(i));
    // FAT entry of the root cluster (BPB_RootClus 2), after the reserved sectors.
    uint32_t reserved = static_cast<uint8_t>(testsupport::DdRange(img, 14, 1)[0]) |
                        static_cast<uint8_t>(testsupport::DdRange(img, 15, 1)[0]) << 8;
    // A FAT32 entry takes four bytes, so that of cluster 2 lies 8 bytes into the FAT: with 32
    // reserved sectors, at 32 * 512 + 8 = 16392. The value 2 written there makes the cluster its
    // own successor.
    RunChecked("printf '\\002\\000\\000\\000' | dd of=" + Quote(img) + " bs=1 seek=" +
               std::to_string(reserved * 512 + 2 * 4) + " conv=notrunc status=none");
    testsupport::LinkDrive(dir.path(), 'E', img);
    auto found = platform::QueryVolume(testsupport::CurrentDriveMap(), 'E');
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->fileSystem, "FAT32");
    // The image was formatted without a label, so there is none to end the walk early.
    EXPECT_EQ(found->label, "");
}

}  // namespace
