// The tree of a volume as FindFirstFileA/CopyFileA see it, against mtools.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "platform/drivefiles.h"
#include "tests/fat/fatfixture.h"
#include "tests/support/drivefiles.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using fattest::FatDrive;
using fattest::FatKind;
using testsupport::Quote;

namespace {

// Produces file contents with a linear congruential generator: the unsigned state wraps, and bits
// 16 to 23 of it become each byte. The same length and seed give the same bytes again, and the
// fixture uses a different seed for each patterned file, so data taken from another file's
// clusters shows up in a comparison.
std::string Pattern(size_t len, unsigned seed) {
    std::string s(len, '\0');
    for (size_t i = 0; i < len; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

// "E:\\A\\B\\" -> "::/A/B/", the way mdir -b writes paths.
std::string AsMtoolsPath(const std::string& drivePath) {
    // Drops the drive letter, colon and backslash, so the root "E:\\" becomes "::/". A path
    // shorter than three characters would make substr throw.
    std::string out = "::/" + drivePath.substr(3);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// A set makes the comparison independent of the order in which the two listings are produced;
// repeated lines collapse into one.
std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) out.insert(line);
    }
    return out;
}

// Returns an empty list when the search does not open, which the tests use to check missing
// folders.
std::vector<platform::FindData> List(const std::string& pattern) {
    std::vector<platform::FindData> out;
    platform::FindData d;
    platform::SearchHandle s =
        testsupport::FindFirstFileA(testsupport::CurrentDriveMap(), pattern, d);
    if (!s) return out;
    // The first search has already filled d, so it is stored before FindNextFileA overwrites it.
    do {
        out.push_back(d);
    } while (testsupport::FindNextFileA(s, d));
    testsupport::FindClose(s);
    return out;
}

// The pointer refers into the caller's vector: it must not outlive that vector, so a temporary
// list cannot be passed if the result is kept.
const platform::FindData* Named(const std::vector<platform::FindData>& list, const std::string& n) {
    for (const auto& d : list) {
        if (d.name == n) return &d;
    }
    return nullptr;
}

class TreeTest : public testing::TestWithParam<FatKind> {
  protected:
    // The drive is filled here rather than in a constructor because ASSERT macros need a function
    // returning void. A fatal failure while filling it keeps the test body from running.
    void SetUp() override {
        drive = std::make_unique<FatDrive>(GetParam());
        FatDrive& d = *drive;
        // FAT stores modification times in steps of two seconds, so the stamps given here have
        // even seconds and survive the round trip exactly.
        d.Put("a long name\n", "::/Long File Name.txt",
              fattest::LocalEpoch(2019, 5, 6, 12, 34, 56));
        d.Put(Pattern(20000, 1), "::/写真とても長い名前のファイル.JPG",
              fattest::LocalEpoch(2021, 12, 31, 23, 59, 58));
        d.Put("hidden", "::/HIDDEN.SYS");
        d.Attrib("+h +s", "::/HIDDEN.SYS");
        d.Put("keep me", "::/READONLY.TXT", fattest::LocalEpoch(2003, 1, 15, 9, 30, 4));
        d.Attrib("+r", "::/READONLY.TXT");
        d.Put("", "::/EMPTY.DAT");
        d.Mkdir("::/Empty Folder");
        d.Mkdir("::/DCIM");
        d.Mkdir("::/DCIM/100ZELVN");
        d.Put(Pattern(5000, 2), "::/DCIM/100ZELVN/IMG_0001.JPG");
        d.Mkdir("::/深い フォルダ");
        d.Attrib("+h", "::/深い フォルダ");
        d.Mkdir("::/深い フォルダ/L2");
        d.Mkdir("::/深い フォルダ/L2/L3 level three");
        d.Mkdir("::/深い フォルダ/L2/L3 level three/L4");
        d.Put(Pattern(3000, 3), "::/深い フォルダ/L2/L3 level three/L4/deep file.bin");
        MakeFragmentedFile();
    }

    // A, B, delete A, then a big C: C fills A's hole and continues after B.
    void MakeFragmentedFile() {
        FatDrive& d = *drive;
        uint32_t cluster = d.ClusterBytes();
        // Three clusters are freed when A goes, while B's single cluster stays in use behind them.
        // C needs ten (nine full and 100 bytes), so it cannot fit in the hole and has to jump over
        // B.
        d.Put(Pattern(size_t{3} * cluster, 4), "::/FRAG_A.BIN");
        d.Put(Pattern(cluster, 5), "::/FRAG_B.BIN");
        ASSERT_EQ(d.Mtools("mdel ::/FRAG_A.BIN").status, 0);
        // mtools allocates from FAT32's next-free hint; sending it back to the start reuses A's
        // hole.
        if (d.kind().bits == 32) d.SetFsInfoNextFree(2);
        d.Put(Pattern(9 * cluster + 100, 6), "::/FRAG_C.BIN");
        // The short entry is looked up by its raw form: eight characters of name padded with
        // spaces, then three of extension, without a dot.
        uint32_t c = d.FirstCluster(d.ShortEntry("FRAG_C  BIN"));
        bool jumped = false;
        // Ten clusters are joined by nine links. One step more would read the end-of-chain mark,
        // which would count as a jump even in a contiguous file.
        for (int i = 0; i < 9; ++i) {
            uint32_t next = d.FatEntry(c);
            jumped = jumped || next != c + 1;
            c = next;
        }
        // Without this check the copy tests could pass on a contiguous file and never exercise
        // following the chain.
        ASSERT_TRUE(jumped) << "the fixture's file is not fragmented";
    }

    std::unique_ptr<FatDrive> drive;
};

TEST_P(TreeTest, ListingMatchesMdir) {
    fs::create_directories(drive->Temp("ours"));
    fattest::WalkResult walk = fattest::CopyTreeLikeBackup("E:\\", drive->Temp("ours") + "/");
    std::set<std::string> ours;
    for (const std::string& p : walk.listed) ours.insert(AsMtoolsPath(p));
    // The -a option makes mdir include hidden entries, which the fixture has both as a file and as
    // a folder with a subtree.
    auto mdir = drive->Mtools("mdir -/ -b -a ::/");
    ASSERT_EQ(mdir.status, 0) << mdir.output;
    EXPECT_EQ(ours, Lines(mdir.output));
}

TEST_P(TreeTest, CopiesEqualMcopyWithTimes) {
    std::string ours = drive->Temp("ours"), theirs = drive->Temp("theirs");
    fs::create_directories(ours);
    fs::create_directories(theirs);
    fattest::WalkResult walk = fattest::CopyTreeLikeBackup("E:\\", ours + "/");
    // The message is only evaluated when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(walk.failed.empty()) << walk.failed.front();
    auto mcopy = drive->Mtools("mcopy -s -m ::/* " + Quote(theirs + "/"));
    ASSERT_EQ(mcopy.status, 0) << mcopy.output;
    // diff -r compares names and contents in both directions but not times, so the loop below
    // checks those for regular files.
    auto diff = testsupport::Run("diff -r " + Quote(ours) + " " + Quote(theirs));
    EXPECT_EQ(diff.status, 0) << diff.output;
    for (const auto& f : fs::recursive_directory_iterator(theirs)) {
        if (!f.is_regular_file()) continue;
        std::string mine = ours + "/" + fs::relative(f.path(), theirs).string();
        struct stat a {
        }, b{};
        ASSERT_EQ(stat(mine.c_str(), &a), 0) << mine;
        ASSERT_EQ(stat(f.path().c_str(), &b), 0);
        EXPECT_EQ(a.st_mtime, b.st_mtime) << mine;
    }
}

TEST_P(TreeTest, ReportsAttributesSizesAndDotEntries) {
    auto root = List("E:\\*");
    ASSERT_FALSE(root.empty());
    // A FAT root directory has no dot entries, unlike the subfolder checked further down.
    EXPECT_EQ(Named(root, "."), nullptr);
    struct Expect {
        const char* name;
        uint32_t attributes;
        uint64_t size;
    };
    const Expect table[] = {
        {"HIDDEN.SYS", platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_SYSTEM, 6},
        {"READONLY.TXT", platform::FILE_ATTRIBUTE_READONLY, 7},
        {"EMPTY.DAT", 0, 0},
        {"Empty Folder", platform::FILE_ATTRIBUTE_DIRECTORY, 0},
        {"深い フォルダ", platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_HIDDEN, 0},
        {"写真とても長い名前のファイル.JPG", 0, 20000},
    };
    for (const Expect& e : table) {
        const platform::FindData* d = Named(root, e.name);
        ASSERT_NE(d, nullptr) << e.name;
        // Only these four bits are compared; others, such as the archive bit, may be set without
        // failing the test.
        uint32_t mask = platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN |
                        platform::FILE_ATTRIBUTE_SYSTEM | platform::FILE_ATTRIBUTE_DIRECTORY;
        EXPECT_EQ(d->attributes & mask, e.attributes) << e.name;
        EXPECT_EQ(d->size, e.size) << e.name;
    }
    EXPECT_EQ(Named(root, "Long File Name.txt")->lastWriteTime,
              fattest::LocalEpoch(2019, 5, 6, 12, 34, 56));
    auto sub = List("E:\\DCIM\\*");
    // Two dot entries and 100ZELVN make three. This must stop the test on a shorter list, since
    // the next lines index into it.
    ASSERT_GE(sub.size(), 3u);
    EXPECT_EQ(sub[0].name, ".");
    EXPECT_EQ(sub[1].name, "..");
    EXPECT_TRUE(sub[1].attributes & platform::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(List("E:\\Empty Folder\\*").size() == 2u);
    EXPECT_TRUE(List("E:\\NOSUCH\\*").empty());
    // A file used as a folder must find nothing, just like a folder that does not exist.
    EXPECT_TRUE(List("E:\\READONLY.TXT\\*").empty());
}

TEST_P(TreeTest, ReadOnlyFileCopiesWithoutWriteBits) {
    std::string dst = drive->Temp("ro-copy");
    auto report =
        testsupport::CopyFileA(testsupport::CurrentDriveMap(), "E:\\READONLY.TXT", dst, false);
    ASSERT_TRUE(report.ok());
    EXPECT_TRUE(report->verified);
    struct stat st {};
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others; none may remain.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(st.st_mtime, fattest::LocalEpoch(2003, 1, 15, 9, 30, 4));
    EXPECT_EQ(testsupport::ReadFile(dst), "keep me");
}

// Has no shared contents: each case below builds its own drive, so that the patched file is the
// only entry.
class ShortNameTest : public testing::TestWithParam<FatKind> {};

// Short names as Japanese systems write them: code page 932 bytes, 0x05 for a
// first byte 0xE5, and the lower-case flags of the entry. mtools reads the
// first two only with a code page 932 setting, and the flags only without.
// (mcopy -s adds '_' to such names on the host, so mdir -b and mtype are the oracle.)
TEST_P(ShortNameTest, DecodeLikeMtools) {
    struct Case {
        const char* what;
        const char* file;
        const char* entry;
        // Offset inside the directory entry: 0 is the start of the name, 12 the byte with the
        // lower-case flags.
        uint64_t at;
        std::string bytes;
        const char* expected;
        bool cp932;
    };
    // The kanji cases replace all eight name bytes, four of text and four spaces, leaving the
    // extension alone. 0x05 is needed because a first byte of 0xE5 marks a deleted entry. 0x18
    // sets both flags, for name and extension, so CASE.TXT reads as case.txt.
    const Case cases[] = {
        {"kanji", "PHOTO.JPG", "PHOTO   JPG", 0, "\x8E\xCA\x90\x5E    ", "写真.JPG", true},
        {"first byte E5", "KANJI.TXT", "KANJI   TXT", 0, "\x05\x40\x8E\xCA    ", "蕁写.TXT", true},
        {"lower-case flags", "CASE.TXT", "CASE    TXT", 12, "\x18", "case.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FatDrive d(GetParam());
        d.Put(c.what, std::string("::/") + c.file);
        d.Patch(d.ShortEntry(c.entry) + c.at, c.bytes);
        auto listed = List("E:\\*");
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].name, c.expected);
        auto mdir = d.Mtools("mdir -b -a ::/", c.cp932);
        // Comparing the whole output also shows that mdir sees exactly one entry.
        EXPECT_EQ(mdir.output, "::/" + listed[0].name + "\n");
        std::string copy = d.Temp("copy");
        auto report = testsupport::CopyFileA(testsupport::CurrentDriveMap(),
                                             "E:\\" + listed[0].name, copy, false);
        ASSERT_TRUE(report.ok());
        EXPECT_TRUE(report->verified);
        auto mtype = d.Mtools("mtype ::/" + Quote(listed[0].name), c.cp932);
        EXPECT_EQ(testsupport::ReadFile(copy), mtype.output);
    }
}

// gtest appends this to each test's name, so the kinds' names must be unique and made of letters,
// digits or underscores.
std::string KindName(const testing::TestParamInfo<FatKind>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Fat, TreeTest, testing::ValuesIn(fattest::AllKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Fat, ShortNameTest, testing::ValuesIn(fattest::AllKinds()), KindName);

}  // namespace
