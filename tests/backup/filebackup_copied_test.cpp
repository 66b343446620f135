/*
 * Exercises CopiedFiles, the record of copies made, with 70,000 generated files. Helpers derive
 * the path, directory entry and host path of a file from its number k, so that a test can rebuild
 * what SetUp added and look it up again. The tests cover lookup and order, the lifetime of
 * digests, near misses, dropping entries and the size limit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "backup/filebackup_copied.h"

namespace {

// More copies than a move once remembered (65,536), in folders of 1,000.
constexpr int kFiles = 70'000;

// File 4321 gives 100 + 4, so its folder is E:\DCIM\104ZELVN\; the files fill the folders numbered
// 100 to 169.
std::string FolderOf(int k) {
    return "E:\\DCIM\\" + std::to_string(100 + k / 1000) + "ZELVN\\";
}

std::string NameOf(int k) {
    return "P" + std::to_string(k) + ".JPG";
}

// Size, time, cluster and offset all follow k, so no two files share an entry. Offsets lie 32
// bytes apart, the size of a FAT directory entry, which lets k be worked back from an offset.
platform::FindData EntryOf(int k) {
    platform::FindData entry;
    entry.name = NameOf(k);
    entry.size = 100 + static_cast<uint64_t>(k);
    entry.lastWriteTime = 1'700'000'000 + k;
    entry.firstCluster = 3 + static_cast<uint32_t>(k);
    entry.entryOffset = 0x100000 + uint64_t{32} * static_cast<uint64_t>(k);
    return entry;
}

std::string HostPathOf(int k) {
    return "/b/DCIM/" + std::to_string(100 + k / 1000) + "ZELVN/" + NameOf(k);
}

class CopiedFilesTest : public ::testing::Test {
  protected:
    // Adds the files in ascending k to a fresh record for each test; Add must return k, since
    // positions count from 0 in the order of adding.
    void SetUp() override {
        for (int k = 0; k < kFiles; ++k) {
            // Every 7th copy went elsewhere than its drive path gives.
            const std::string host = k % 7 == 0 ? "/elsewhere/" + NameOf(k) : HostPathOf(k);
            // The digest differs for each k, so a digest returned for the wrong position is
            // noticed.
            const platform::CopyReport written{EntryOf(k).size, false, true, {0, uint64_t(k) * 31}};
            ASSERT_EQ(copied.Add(FolderOf(k) + NameOf(k), EntryOf(k), host, written),
                      static_cast<size_t>(k))
                << k;
        }
    }
    CopiedFiles copied{"/b/"};
};

TEST_F(CopiedFilesTest, EveryCopyIsFoundInItsOrderWithItsHostPath) {
    for (int k = 0; k < kFiles; ++k) {
        const auto position = copied.Find(FolderOf(k) + NameOf(k), EntryOf(k));
        ASSERT_TRUE(position) << k;
        EXPECT_EQ(*position, static_cast<size_t>(k));
        EXPECT_EQ(copied.HostPathAt(*position),
                  k % 7 == 0 ? "/elsewhere/" + NameOf(k) : HostPathOf(k));
        EXPECT_EQ(copied.WrittenAt(*position)->digest, (platform::Digest{0, uint64_t(k) * 31}));
    }
    // Positions run from 0 to kFiles - 1; the first one past the end must give null, not a stale
    // entry.
    EXPECT_EQ(copied.At(kFiles), nullptr);
}

// A copy's digest is kept while its read-back may still be made, and goes
// once it has shown equal or different.
TEST_F(CopiedFilesTest, TheDigestStaysUntilTheReadBackShowedItsOutcome) {
    using ReadBack = CopiedFiles::ReadBack;
    const struct {
        ReadBack result;
        bool kept;
    } cases[] = {{ReadBack::Asked, true},
                 {ReadBack::NotYet, true},
                 {ReadBack::Equal, false},
                 {ReadBack::Differs, false}};
    for (size_t k = 0; k < std::size(cases); ++k) {
        copied.SetReadBack(k, cases[k].result);
        EXPECT_EQ(copied.ReadBackAt(k), cases[k].result) << k;
        EXPECT_EQ(copied.WrittenAt(k).has_value(), cases[k].kept) << k;
    }
}

TEST_F(CopiedFilesTest, OnlyTheVeryEntryUnchangedIsFound) {
    const int k = 4321;
    platform::FindData entry = EntryOf(k);
    struct Case {
        const char* what;
        std::string drivePath;
        platform::FindData entry;
    };
    // Each variant differs from the recorded entry in a single field, which shows that every one
    // of these four fields takes part in the match.
    platform::FindData grown = entry, touched = entry, moved = entry, other = entry;
    ++grown.size;
    ++touched.lastWriteTime;
    ++moved.firstCluster;
    other.entryOffset += 1;  // the same path given by another entry
    const Case cases[] = {
        {"grown", FolderOf(k) + NameOf(k), grown},
        {"touched", FolderOf(k) + NameOf(k), touched},
        {"data moved", FolderOf(k) + NameOf(k), moved},
        {"another entry", FolderOf(k) + NameOf(k), other},
        {"another folder", FolderOf(k + 1000) + NameOf(k), entry},
        {"another name", FolderOf(k) + NameOf(k + 1), entry},
    };
    for (const Case& c : cases) EXPECT_FALSE(copied.Find(c.drivePath, c.entry)) << c.what;
}

TEST_F(CopiedFilesTest, DroppedCopiesLeaveTheOthersInOrder) {
    // The whole folder 101ZELVN and every other file besides.
    auto dropped = [](uint64_t offset) {
        // Reverses the offset formula of EntryOf: an offset of 0x100000 + 64 gives k = 2.
        const auto k = static_cast<int>((offset - 0x100000) / 32);
        return (k >= 1000 && k < 2000) || k % 2 == 1;
    };
    // The 35,000 odd files go, and with them the 500 even ones from 1000 to 1998, which makes
    // 35,500.
    EXPECT_EQ(copied.DropIf(dropped), size_t{kFiles / 2 + 500});
    EXPECT_FALSE(copied.HoldsBelow("E:\\DCIM\\101ZELVN\\"));
    EXPECT_TRUE(copied.HoldsBelow("E:\\DCIM\\102ZELVN\\"));
    EXPECT_TRUE(copied.HoldsBelow("E:\\DCIM\\"));
    EXPECT_FALSE(copied.HoldsBelow("E:\\MISC\\"));
    size_t position = 0;
    for (int k = 0; k < kFiles; ++k) {
        const auto found = copied.Find(FolderOf(k) + NameOf(k), EntryOf(k));
        if (dropped(EntryOf(k).entryOffset)) {
            EXPECT_FALSE(found) << k;
            continue;
        }
        ASSERT_TRUE(found) << k;
        // The remaining files close up without gaps: file 998 is at position 499 and file 2000
        // follows at 500.
        EXPECT_EQ(*found, position++);
        EXPECT_EQ(copied.WrittenAt(*found)->digest, (platform::Digest{0, uint64_t(k) * 31})) << k;
    }
}

TEST(CopiedFiles, PastTheLimitAFileIsNotRecorded) {
    // The second argument caps the record at two files. Adding A again when it is full returns its
    // old position 0 and takes up no room, whereas C is new and gets an empty result.
    CopiedFiles copied("/b/", 2);
    const platform::CopyReport written{100, false, true, {0, 1}};
    EXPECT_EQ(copied.Add("E:\\A", EntryOf(0), "/b/A", written), size_t{0});
    EXPECT_EQ(copied.Add("E:\\B", EntryOf(1), "/b/B", written), size_t{1});
    EXPECT_EQ(copied.Add("E:\\A", EntryOf(0), "/b/A", written), size_t{0}) << "the same file again";
    EXPECT_FALSE(copied.Add("E:\\C", EntryOf(2), "/b/C", written));
    EXPECT_FALSE(copied.Find("E:\\C", EntryOf(2)));
}

}  // namespace
