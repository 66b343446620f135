// DeleteFileA on a drive, checked with mdir, fsck.fat and the FSInfo sector.
#include <gtest/gtest.h>

#include "platform/drivefiles.h"
#include "tests/fat/fatfixture.h"
#include "tests/support/drivefiles.h"
#include "tests/support/testsupport.h"

using fattest::FatDrive;
using fattest::FatKind;

namespace {

// Each test runs once per FAT width and builds its own drive. ExpectConsistent takes the cluster
// count the caller worked out, so freeing too few or too many shows up as a number.
class DeleteTest : public testing::TestWithParam<FatKind> {
  protected:
    // The image must be sound, and FAT32's free count must agree with the FAT.
    void ExpectConsistent(const FatDrive& d, uint64_t usedClusters) {
        std::string fsck;
        EXPECT_TRUE(d.FsckClean(&fsck)) << fsck;
        auto [used, total] = d.FsckClusters();
        EXPECT_EQ(used, usedClusters);
        if (d.kind().bits == 32) {
            EXPECT_EQ(d.FsInfoFreeCount(), total - used);
        }
    }
};

std::string Filler(size_t n) {
    return std::string(n, 'x');
}

TEST_P(DeleteTest, RemovesNamesAndFreesChains) {
    FatDrive d(GetParam());
    d.Mkdir("::/FOLDER");
    uint32_t cluster = d.ClusterBytes();
    // Several long names in one folder, so some straddle a cluster of the folder on FAT32.
    const char* names[] = {"A rather long first name.txt",
                           "Second long file name.bin",
                           "三番目の長いファイル名.jpg",
                           "Fourth long name, with comma.dat",
                           "fifth.txt",
                           "SHORT.TXT"};
    for (size_t i = 0; i < std::size(names); ++i) {
        // The extra 7 bytes force one more cluster: with i = 0 the size is one cluster plus 7,
        // which takes two.
        d.Put(Filler(cluster * (i + 1) + 7), std::string("::/FOLDER/") + names[i]);
    }
    d.Put(Filler(size_t{3} * cluster), "::/FRAG_A.BIN");
    d.Put(Filler(cluster), "::/KEEP.BIN");
    ASSERT_EQ(d.Mtools("mdel ::/FRAG_A.BIN").status, 0);
    // Deleting FRAG_A.BIN leaves a three-cluster hole in front of KEEP.BIN. With the hint back at
    // cluster 2, mtools searches from the start of the volume, so the seven-cluster file fills the
    // hole and continues behind KEEP.BIN.
    if (d.kind().bits == 32) d.SetFsInfoNextFree(2);
    d.Put(Filler(size_t{7} * cluster), "::/Fragmented File.bin");
    // The folder's files take i + 2 clusters each, the fragmented one 7.
    uint64_t freed = 7;
    // 2 + 3 + 4 + 5 + 6 + 7 makes 27 for the six names, 34 with the fragmented file. The folder's
    // own clusters are left out, since an emptied folder is expected to keep them.
    for (size_t i = 0; i < std::size(names); ++i) freed += i + 2;
    uint64_t usedBefore = d.FsckClusters().first;
    for (const char* n : names) {
        auto r = testsupport::DeleteFileA(testsupport::CurrentDriveMap(),
                                          std::string("E:\\FOLDER\\") + n);
        ASSERT_TRUE(r.ok()) << n << ": " << platform::DescribeFileError(r.error());
    }
    // Stored as "Fragmented File.bin", so this passes only if the lookup ignores case.
    ASSERT_TRUE(
        testsupport::DeleteFileA(testsupport::CurrentDriveMap(), "E:\\fragmented file.BIN").ok());
    auto mdir = d.Mtools("mdir -/ -b -a ::/");
    EXPECT_EQ(mdir.output, "::/FOLDER/\n::/KEEP.BIN\n");
    ExpectConsistent(d, usedBefore - freed);
}

TEST_P(DeleteTest, RefusesWithoutWriting) {
    FatDrive d(GetParam());
    d.Put("locked", "::/LOCKED.TXT");
    d.Attrib("+r", "::/LOCKED.TXT");
    d.Mkdir("::/DIR");
    std::string before = d.Bytes();
    struct Case {
        const char* path;
        platform::FileError error;
    };
    // A folder counts as not found, and so does a path through ".." even though LOCKED.TXT exists
    // at its end.
    const Case cases[] = {
        {"E:\\LOCKED.TXT", platform::FileError::ReadOnly},
        {"E:\\DIR", platform::FileError::NotFound},
        {"E:\\NOSUCH.TXT", platform::FileError::NotFound},
        {"E:\\DIR\\..\\LOCKED.TXT", platform::FileError::NotFound},
        {"E:\\", platform::FileError::NotFound},
    };
    for (const Case& c : cases) {
        auto r = testsupport::DeleteFileA(testsupport::CurrentDriveMap(), c.path);
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.error(), c.error) << c.path;
    }
    // Comparing the whole image also catches a changed time stamp; EXPECT_TRUE keeps a failure
    // from printing both images.
    EXPECT_TRUE(d.Bytes() == before);
    EXPECT_FALSE(testsupport::DeleteFileA(testsupport::CurrentDriveMap(), "F:\\LOCKED.TXT").ok());
}

// FAT32 entries are 28 bits; the top four belong to others and must survive a delete.
TEST(DeleteFat32, KeepsTopFourBitsOfEntries) {
    FatDrive d(fattest::Kind(32));
    d.Put(Filler(size_t{3} * d.ClusterBytes()), "::/Z.BIN");
    uint32_t c = d.FirstCluster(d.ShortEntry("Z       BIN"));
    std::vector<uint32_t> chain{c, c + 1, c + 2};
    // FatEntry masks the top four bits off and SetFatEntry stores all 32, so each link keeps its
    // target and gains 0xA on top.
    for (uint32_t k : chain) d.SetFatEntry(k, 0xA0000000 | d.FatEntry(k));
    std::string fsck;
    ASSERT_TRUE(d.FsckClean(&fsck)) << fsck;
    ASSERT_TRUE(testsupport::DeleteFileA(testsupport::CurrentDriveMap(), "E:\\Z.BIN").ok());
    std::string bytes = d.Bytes();
    for (uint32_t k : chain) {
        uint64_t at = d.FatOffset() + 4ull * k;
        // A freed entry is zero in its low 28 bits, which leaves 0xA0000000, stored low byte
        // first. The explicit length 4 is needed because the literal starts with a NUL.
        EXPECT_EQ(bytes.substr(at, 4), std::string("\0\0\0\xA0", 4)) << k;
    }
    EXPECT_TRUE(d.FsckClean(&fsck)) << fsck;
}

std::string KindName(const testing::TestParamInfo<FatKind>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Fat, DeleteTest, testing::ValuesIn(fattest::AllKinds()), KindName);

}  // namespace
