// SetVolumeLabelA, checked with fatlabel, mlabel, the boot sector and fsck.fat.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/files/drivesession.h"
#include "tests/fat/fatfixture.h"
#include "tests/support/testsupport.h"

using fattest::FatDrive;
using fattest::FatKind;

namespace {

class LabelTest : public testing::TestWithParam<FatKind> {};

// Cuts padding and newlines at the end only. The space that mlabel prints in front of its answer
// stays, and the expected texts begin with it.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    return s;
}

// fsck.fat's findings other than the label's validity.
std::string NonLabelComplaints(const std::string& fsck) {
    std::istringstream in(fsck);
    std::string rest;
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 tests for a line's beginning. The banner, the label messages and
        // the summary of files are expected; whatever else is left over counts as a finding.
        bool known = line.rfind("fsck.fat ", 0) == 0 || line.find("is not valid") != line.npos ||
                     line.find("Auto-removing label") != line.npos ||
                     line.find("Leaving filesystem unchanged") != line.npos ||
                     line.find(" files, ") != line.npos || line.empty();
        if (!known) rest += line + "\n";
    }
    return rest;
}

// BS_VolLab as dd reads it.
std::string BootLabel(const FatDrive& d) {
    // The field lies 28 bytes further on in FAT32, whose boot sector has that many bytes of extra
    // fields before it: 43 + 28 = 71.
    uint64_t at = d.kind().bits == 32 ? 71 : 43;
    // The label is 11 bytes in code page 932; converting it to UTF-8 lets it be compared with the
    // literals of this file.
    return testsupport::Run("dd if=" + testsupport::Quote(d.image()) + " bs=1 skip=" +
                            std::to_string(at) + " count=11 status=none | iconv -f CP932 -t UTF-8")
        .output;
}

TEST_P(LabelTest, WritesAndRemoves) {
    struct Case {
        const char* what;
        const char* initial;  // label given by mkfs.fat
        const char* text;
        const char* expected;  // "" for no label
        bool ascii;  // fatlabel and fsck.fat read labels byte by byte, mlabel too unless told
    };
    // The Japanese label has five characters of two bytes each in code page 932, 10 of the 11
    // bytes there are.
    const Case cases[] = {
        {"replace", "OLDLABEL", "ZELVAN", "ZELVAN", true},
        {"new entry", "", "CARD 01", "CARD 01", true},
        {"upper-cased", "OLDLABEL", "my card", "MY CARD", true},
        {"japanese", "OLDLABEL", "写真カード", "写真カード", false},
        {"remove", "OLDLABEL", "", "", true},
        {"remove absent", "", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty initial label stands for a volume made without one, so the cases cover both
        // changing an entry and adding the first.
        FatDrive d(GetParam(), "", c.initial);
        d.Put("x", "::/FILE.TXT");
        auto r = platform::SetVolumeLabelA(testsupport::CurrentDriveMap(), 'E', c.text);
        ASSERT_TRUE(r.ok()) << platform::DescribeFileError(r.error());
        std::string fsck;
        // The outcome is compared with ascii, not with true: for the Japanese label fsck.fat is
        // expected to complain, and its text is filtered below.
        EXPECT_EQ(d.FsckClean(&fsck), c.ascii) << fsck;
        if (c.ascii) {
            auto fatlabel = testsupport::Run("fatlabel " + testsupport::Quote(d.image()));
            EXPECT_EQ(Trimmed(fatlabel.output), c.expected);
        } else {
            // fsck.fat takes every double-byte label for an invalid one; nothing else may be wrong.
            EXPECT_EQ(NonLabelComplaints(fsck), "") << fsck;
        }
        auto mlabel = d.Mtools("mlabel -s ::", !c.ascii);
        std::string expectedMlabel = *c.expected ? std::string(" Volume label is ") + c.expected
                                                 : std::string(" Volume has no label");
        EXPECT_EQ(Trimmed(mlabel.output), expectedMlabel);
        // Without a label the boot sector holds "NO NAME" padded with spaces, which Trimmed takes
        // off.
        EXPECT_EQ(Trimmed(BootLabel(d)), *c.expected ? c.expected : "NO NAME");
        // The label is itself an entry of the root, so this shows that it is not listed as a file
        // and that FILE.TXT is still there.
        EXPECT_EQ(d.Mtools("mdir -b ::/").output, "::/FILE.TXT\n");
    }
}

TEST_P(LabelTest, RefusesInvalidLabels) {
    FatDrive d(GetParam(), "", "OLDLABEL");
    std::string before = d.Bytes();
    // The last but one is six characters but 12 bytes in code page 932, one too many, just like
    // "TWELVE CHARS": the limit counts bytes.
    for (const char* text :
         {"A*B", "NO/SLASH", "DOT.TOO", "TWELVE CHARS", "写真写真写真", "TAB\tX"}) {
        auto r = platform::SetVolumeLabelA(testsupport::CurrentDriveMap(), 'E', text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error(), platform::FileError::UnsafeName) << text;
    }
    // A refusal must leave the image as it was, byte for byte. EXPECT_TRUE keeps a failure from
    // printing two whole images.
    EXPECT_TRUE(d.Bytes() == before);
}

// A root with no free slot: FAT32's grows by a cluster, the fixed root of FAT12/16 cannot.
TEST_P(LabelTest, FullRoot) {
    bool fat32 = GetParam().bits == 32;
    FatDrive d(GetParam(), fat32 ? "" : "-r 16");
    // An entry takes 32 bytes, so a FAT32 root of one 512-byte cluster holds 16 of them.
    int slots = static_cast<int>(fat32 ? d.ClusterBytes() / 32 : d.RootEntries());
    // Names such as F0.TXT fit the short form and take one slot each, so this many files fill the
    // root exactly.
    for (int i = 0; i < slots; ++i) d.Put("f", "::/F" + std::to_string(i) + ".TXT");
    std::string before = d.Bytes();
    auto r = platform::SetVolumeLabelA(testsupport::CurrentDriveMap(), 'E', "FULLROOT");
    if (!fat32) {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), platform::FileError::VolumeFull);
        EXPECT_TRUE(d.Bytes() == before);
        return;
    }
    ASSERT_TRUE(r.ok()) << platform::DescribeFileError(r.error());
    std::string fsck;
    EXPECT_TRUE(d.FsckClean(&fsck)) << fsck;
    // The root has taken a new cluster, so the free count stored on the volume must agree with
    // what fsck.fat counts itself.
    auto [used, total] = d.FsckClusters();
    EXPECT_EQ(d.FsInfoFreeCount(), total - used);
    EXPECT_EQ(Trimmed(d.Mtools("mlabel -s ::").output), " Volume label is FULLROOT");
    std::string listing = d.Mtools("mdir -b ::/").output;
    // One line for each file: none was lost when the root grew, and the label is not among them.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), slots);
}

std::string KindName(const testing::TestParamInfo<FatKind>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Fat, LabelTest, testing::ValuesIn(fattest::AllKinds()), KindName);

}  // namespace
