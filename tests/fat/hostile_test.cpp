// Damaged and hostile volumes: the walk of a file backup must end, crash
// nothing, report no name that could leave its folder, and copy short files
// as unverified.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "platform/drivefiles.h"
#include "tests/fat/fatfixture.h"
#include "tests/support/drivefiles.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using fattest::FatDrive;
using fattest::FatKind;
using fattest::WalkResult;

namespace {

// The volume every case starts from.
void Populate(FatDrive& d) {
    // CHAIN.BIN fills three clusters so that its chain has links to bend, and the nested folders
    // give the loop cases an ancestor to point at.
    uint32_t cluster = d.ClusterBytes();
    d.Put("good\n", "::/GOOD.TXT");
    // Lower case and the space need a long-name entry, stored in front of the short alias
    // XYLONG~1.TXT; SetLfnUnit finds it through that alias.
    d.Put("lower\n", "::/xy long.txt");
    d.Mkdir("::/D");
    d.Mkdir("::/D/SUB");
    d.Mkdir("::/D/SUB/S2");
    d.Put(std::string(size_t{3} * cluster, 'c'), "::/D/CHAIN.BIN");
    d.Put("deep\n", "::/D/SUB/S2/DEEP.TXT");
}

// Takes the name as the directory stores it, eight plus three characters padded with spaces and
// without the dot, and gives the entry's byte offset in the image.
uint64_t Entry(FatDrive& d, const char* name11) {
    return d.ShortEntry(name11);
}
uint32_t ClusterOf(FatDrive& d, const char* name11) {
    return d.FirstCluster(Entry(d, name11));
}

// Unit i of the long name in front of the short entry of "xy long.txt".
void SetLfnUnit(FatDrive& d, int unit, uint16_t value) {
    // Directory entries are 32 bytes, and the 11 characters of this name fit the 13 units of one
    // long-name entry, so that entry lies directly before the short one.
    uint64_t lfn = Entry(d, "XYLONG~1TXT") - 32;
    // The units are UTF-16, low byte first: '/' is written as 2F 00.
    std::string bytes{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    // The first five units lie side by side from byte 1 on, so unit must stay within 0 to 4; unit
    // 1 is bytes 3 and 4. The entry's checksum covers the short name only and still matches after
    // the patch.
    d.Patch(lfn + 1 + uint64_t{2} * unit, bytes);
}

// Cluster numbers start at 2, so the highest is the count plus one: 100 clusters are numbered 2 to
// 101.
uint32_t MaxCluster(FatDrive& d) {
    return static_cast<uint32_t>(d.FsckClusters().second) + 1;
}

// Compares whole paths; a folder is listed with a backslash at its end, so "E:\D" would not match
// "E:\D\".
bool Listed(const WalkResult& w, const std::string& path) {
    return std::find(w.listed.begin(), w.listed.end(), path) != w.listed.end();
}

bool Failed(const WalkResult& w, const std::string& path) {
    return std::find(w.failed.begin(), w.failed.end(), path) != w.failed.end();
}

// damage runs on a freshly filled volume before the walk, and expect sees nothing but the walk's
// result.
struct Case {
    const char* name;
    std::function<void(FatDrive&)> damage;
    std::function<void(const WalkResult&)> expect;
};

// The walk test compares one of these names, "short name with a slash", to excuse a missing
// GOOD.TXT, so the two must be renamed together.
const Case kCases[] = {
    {"looping file chain",
     [](FatDrive& d) {
         // The second cluster's entry is sent back to the first, so the chain runs c1, c2, c1 and
         // on, and never reaches the third cluster.
         uint32_t c1 = ClusterOf(d, "CHAIN   BIN");
         d.SetFatEntry(d.FatEntry(c1), c1);
     },
     [](const WalkResult& w) { EXPECT_TRUE(Failed(w, "E:\\D\\CHAIN.BIN")); }},
    {"file chain leaving the volume",
     [](FatDrive& d) { d.SetFatEntry(ClusterOf(d, "CHAIN   BIN"), MaxCluster(d) + 5); },
     [](const WalkResult& w) { EXPECT_TRUE(Failed(w, "E:\\D\\CHAIN.BIN")); }},
    {"first cluster outside the volume",
     [](FatDrive& d) { d.SetFirstCluster(Entry(d, "CHAIN   BIN"), MaxCluster(d) + 1); },
     [](const WalkResult& w) { EXPECT_TRUE(Failed(w, "E:\\D\\CHAIN.BIN")); }},
    {"size beyond the chain",
     [](FatDrive& d) { d.SetSize(Entry(d, "CHAIN   BIN"), 30 * d.ClusterBytes()); },
     [](const WalkResult& w) { EXPECT_TRUE(Failed(w, "E:\\D\\CHAIN.BIN")); }},
    {"folder pointing at its parent",
     [](FatDrive& d) { d.SetFirstCluster(Entry(d, "SUB        "), ClusterOf(d, "D          ")); },
     [](const WalkResult& w) { EXPECT_TRUE(Listed(w, "E:\\D\\SUB\\")); }},
    {"folder pointing at the root",
     [](FatDrive& d) { d.SetFirstCluster(Entry(d, "S2         "), 0); },
     [](const WalkResult& w) { EXPECT_FALSE(Listed(w, "E:\\D\\SUB\\S2\\GOOD.TXT")); }},
    {"folder pointing at itself",
     [](FatDrive& d) { d.SetFirstCluster(Entry(d, "S2         "), ClusterOf(d, "SUB        ")); },
     [](const WalkResult& w) { EXPECT_FALSE(Listed(w, "E:\\D\\SUB\\S2\\S2\\")); }},
    {"looping folder chain",
     [](FatDrive& d) {
         // The folder's only link points at itself. D is still expected in the list because its
         // own entry stands in the undamaged root.
         uint32_t c = ClusterOf(d, "D          ");
         d.SetFatEntry(c, c);
     },
     [](const WalkResult& w) { EXPECT_TRUE(Listed(w, "E:\\D\\")); }},
    {"long name with a slash", [](FatDrive& d) { SetLfnUnit(d, 1, '/'); },
     [](const WalkResult& w) {
         // A bad long name does not fall back to the short alias: the entry must show under
         // neither name.
         EXPECT_FALSE(Listed(w, "E:\\xy long.txt") || Listed(w, "E:\\XYLONG~1.TXT"));
     }},
    {"long name dot-dot",
     [](FatDrive& d) {
         // Units 0 and 1 are the x and the y, so the stored name becomes ".. long.txt".
         SetLfnUnit(d, 0, '.');
         SetLfnUnit(d, 1, '.');
     },
     [](const WalkResult& w) {
         EXPECT_FALSE(Listed(w, "E:\\xy long.txt") || Listed(w, "E:\\XYLONG~1.TXT"));
     }},
    {"long name with a backslash", [](FatDrive& d) { SetLfnUnit(d, 0, '\\'); },
     [](const WalkResult& w) {
         EXPECT_FALSE(Listed(w, "E:\\xy long.txt") || Listed(w, "E:\\XYLONG~1.TXT"));
     }},
    {"empty long name", [](FatDrive& d) { SetLfnUnit(d, 0, 0); },
     [](const WalkResult& w) {
         // A zero unit ends a long name, so a zero in unit 0 leaves no characters at all.
         EXPECT_FALSE(Listed(w, "E:\\xy long.txt") || Listed(w, "E:\\XYLONG~1.TXT"));
     }},
    {"control character", [](FatDrive& d) { SetLfnUnit(d, 1, 0x01); },
     [](const WalkResult& w) {
         EXPECT_FALSE(Listed(w, "E:\\xy long.txt") || Listed(w, "E:\\XYLONG~1.TXT"));
     }},
    {"short name with a slash", [](FatDrive& d) { d.Patch(Entry(d, "GOOD    TXT"), "GO/D"); },
     [](const WalkResult& w) { EXPECT_FALSE(Listed(w, "E:\\GOOD.TXT")); }},
};

class HostileTest : public testing::TestWithParam<FatKind> {};

void ExpectOnlySafeNames(const WalkResult& w) {
    for (const std::string& path : w.listed) {
        // Drops a folder's closing backslash before taking the last part: both "E:\D\SUB\" and
        // "E:\D\SUB" give "SUB".
        std::string name = path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
        name = name.substr(name.find_last_of('\\') + 1);
        EXPECT_TRUE(name != "." && name != ".." && !name.empty()) << path;
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and names
        // beyond ASCII would fail the comparison.
        for (char c : name) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != '/') << path;
    }
}

TEST_P(HostileTest, WalkEndsAndNothingEscapes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new volume for each case keeps one damage from adding to the next.
        FatDrive d(GetParam());
        Populate(d);
        c.damage(d);
        std::string out = d.Temp("out");
        fs::create_directories(out);
        WalkResult walk;
        {
            // The block ends the watchdog's life with the walk, so the checks below do not run
            // under it.
            fattest::Watchdog watchdog(120, c.name);
            walk = fattest::CopyTreeLikeBackup("E:\\", out + "/");
        }
        EXPECT_FALSE(walk.tooDeep);
        // Damage elsewhere must not cost the root its good file; only the case that overwrites
        // GOOD.TXT's own short name may lose it.
        EXPECT_TRUE(Listed(walk, "E:\\GOOD.TXT") ||
                    std::string(c.name) == "short name with a slash");
        ExpectOnlySafeNames(walk);
        c.expect(walk);
        // The walk copies into out, so a name that climbed one level up would appear here beside
        // it. These four names must be all there is.
        std::set<std::string> top;
        for (const auto& e : fs::directory_iterator(d.Temp(""))) {
            top.insert(e.path().filename().string());
        }
        EXPECT_EQ(top, (std::set<std::string>{"drives", "host", "out", "volume.img"}));
    }
}

// The short copy keeps what the chain holds and says it is not verified.
TEST_P(HostileTest, SizeBeyondChainGivesShortUnverifiedCopy) {
    FatDrive d(GetParam());
    Populate(d);
    // The entry now claims 30 clusters while the chain still holds three. The walk counts this
    // file as failed, but the single copy succeeds with verified false.
    d.SetSize(Entry(d, "CHAIN   BIN"), 30 * d.ClusterBytes());
    std::string copy = d.Temp("chain.bin");
    auto report =
        testsupport::CopyFileA(testsupport::CurrentDriveMap(), "E:\\D\\CHAIN.BIN", copy, false);
    ASSERT_TRUE(report.ok());
    EXPECT_FALSE(report->verified);
    EXPECT_EQ(report->bytes, 3u * d.ClusterBytes());
    EXPECT_EQ(testsupport::ReadFile(copy), std::string(size_t{3} * d.ClusterBytes(), 'c'));
}

// Searching below a folder that is its own ancestor is refused outright.
TEST_P(HostileTest, SearchRefusesAncestorLoop) {
    FatDrive d(GetParam());
    Populate(d);
    // S2 now shows the contents of D, so the path D\SUB\S2\SUB leads round to SUB again. SUB
    // itself is intact and must still be searchable.
    d.SetFirstCluster(Entry(d, "S2         "), ClusterOf(d, "D          "));
    platform::FindData found;
    EXPECT_TRUE(
        testsupport::FindFirstFileA(testsupport::CurrentDriveMap(), "E:\\D\\SUB\\*", found));
    EXPECT_FALSE(
        testsupport::FindFirstFileA(testsupport::CurrentDriveMap(), "E:\\D\\SUB\\S2\\*", found));
    EXPECT_FALSE(testsupport::FindFirstFileA(testsupport::CurrentDriveMap(),
                                             "E:\\D\\SUB\\S2\\SUB\\*", found));
}

// gtest puts this into the test's name, which may hold only letters, digits and underscores.
std::string KindName(const testing::TestParamInfo<FatKind>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Fat, HostileTest, testing::ValuesIn(fattest::AllKinds()), KindName);

}  // namespace
