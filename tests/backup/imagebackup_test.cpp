/*
 * Backs up small volumes linked as drive E and checks the files on disk, the cells of the row, the
 * progress bar and the messages shown. Each test builds a volume in a temporary folder, links it,
 * starts a recorder and then calls BackUpImage; the recorder has to exist before that call, or the
 * statuses and balloons of the run are not captured. The image is compared with its source volume
 * by outside tools, while the geometry cells are compared with the header decoded from the image
 * itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "backup/imageheader.h"
#include "tests/backup/filebackup_window.h"
#include "tests/backup/imagebackup_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

namespace fs = std::filesystem;
using namespace imagebackuptest;
using testsupport::Quote;
using testsupport::TempDir;

namespace {

const std::regex kImageName(R"(\d{8}_\d{6}\.ZVK)");
// The seconds take two places padded with a blank, so 5.042 seconds appear as " 5.042"; the
// minutes are not padded.
const std::regex kFinish(R"(イメージコピー終了 - \d+分 [ \d]\d\.\d{3} 秒)");

// Formats a number with the width a cell is expected to have, so the comparison also covers the
// leading blanks: "%5ld" turns 80 into "   80".
std::string Cell(const char* format, long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// One volume to build and what its backup must show. The folder is the label followed by the
// serial in two groups of four hex digits; an empty label gives "[No Name]" in the path, while the
// label cell stays empty.
struct VolumeCase {
    const char* name;
    uint64_t sizeKiB;
    int fatBits;
    uint32_t serial;
    const char* label;
    const char* fileSystem;
    const char* folder;  // below the backup root
    bool loopDevice;     // reached through /dev/loop*, not the image file
};

void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageBackupCopy : public testing::TestWithParam<VolumeCase> {};

// The image is the volume byte for byte behind its header, as cmp and dd see it.
TEST_P(ImageBackupCopy, WritesTheWholeVolumeBehindItsHeader) {
    const VolumeCase& c = GetParam();
    // Only the loop device case depends on what the machine offers, so it alone is skipped; the
    // cases on plain image files run regardless.
    if (c.loopDevice && !testsupport::LoopUnavailableReason().empty()) {
        GTEST_SKIP() << testsupport::LoopUnavailableReason();
    }
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string volume = dir / "card.img";
    testsupport::MakeFatImage(volume, c.sizeKiB, c.fatBits, c.serial, c.label);
    // Declared after dir, so the loop device is released before the folder with its backing file
    // is removed.
    std::unique_ptr<testsupport::LoopDevice> loop;
    if (c.loopDevice) loop = std::make_unique<testsupport::LoopDevice>(volume);
    testsupport::LinkDrive(dir.path(), 'E', loop ? loop->path() : volume);

    filebackuptest::ScopedRecorder scoped;
    // The names for the moments before and after the run enclose the image's own name, whichever
    // second the backup took. Plain string comparison is enough because the names have a fixed
    // width.
    const std::string before = ImageNameAt(0);
    const std::vector<Outcome> runs = BackUpImage({.backupRoot = dir / "root"});
    const std::string after = ImageNameAt(0);
    ASSERT_EQ(runs.size(), 1u);
    const Outcome& o = runs[0];
    ASSERT_EQ(o.result, 1);

    const std::string folder = dir / ("root/" + std::string(c.folder));
    const std::vector<std::string> files = FilesIn(folder);
    // FilesIn leaves out the checksum file, so the one name remaining must be the image.
    ASSERT_EQ(files.size(), 1u) << "only the image, no temporary file";
    const std::string& name = files[0];
    EXPECT_TRUE(std::regex_match(name, kImageName)) << name;
    EXPECT_LE(before, name);
    EXPECT_LE(name, after);
    const std::string image = folder + "/" + name;
    EXPECT_TRUE(IsReadOnlyFile(image));
    // Its checksum line beside it, as the standard tool checks it.
    EXPECT_EQ(
        testsupport::Run("cd " + Quote(folder) + " && xxhsum -c " + Quote(name + ".xxh128")).output,
        name + ": OK\n");

    const uint64_t volumeBytes = c.sizeKiB * 1024;
    // The 256 bytes are the header: a 16384 KiB card has 16777216 bytes and gives an image of
    // 16777472.
    EXPECT_EQ(fs::file_size(image), volumeBytes + 256);
    // cmp skips 256 bytes of the image and none of the volume. It also fails when one side ends
    // early, so a missing or surplus tail is caught too.
    EXPECT_EQ(testsupport::Run("cmp -i 256:0 " + Quote(image) + " " + Quote(volume)).status, 0);
    EXPECT_EQ(testsupport::Run("dd if=" + Quote(image) + " bs=256 skip=1 status=none | cmp - " +
                               Quote(volume))
                  .status,
              0);

    const std::string head = testsupport::DdRange(image, 0, 256);
    const ImageHeader h =
        ImageHeader::Decode(reinterpret_cast<const uint8_t*>(head.data()), head.size());
    EXPECT_EQ(h.VolumeBytes(), volumeBytes);
    // The length is passed because the literal contains a NUL: 11 characters and the terminator
    // make the 12 bytes compared.
    EXPECT_EQ(head.substr(0, 12), std::string("ZVL12V1.0.0\0", 12));

    EXPECT_EQ(o.cells[1], c.fileSystem);
    EXPECT_EQ(o.cells[2], SerialText(c.serial));
    // The shift drops the fraction of a megabyte, so the 160 KiB floppy is expected to show "   0
    // MB".
    EXPECT_EQ(o.cells[3], Cell("%4ld MB", static_cast<long>(volumeBytes >> 20)));
    EXPECT_EQ(o.cells[4], Cell("%5ld", static_cast<long>(h.cyl)));
    EXPECT_EQ(o.cells[5], Cell("%4ld", static_cast<long>(h.trk)));
    EXPECT_EQ(o.cells[6], Cell("%4ld", static_cast<long>(h.sec)));
    EXPECT_EQ(o.cells[7], Cell("%4ld", static_cast<long>(h.byte)));
    EXPECT_EQ(o.cells[8], c.label);

    EXPECT_EQ(o.states, 0u);
    EXPECT_EQ(o.position, 0);
    EXPECT_EQ(o.rangeLow, 0);
    // One step of the bar stands for 50 tracks and the division truncates, so a volume with fewer
    // than 50 tracks has an upper end of 0.
    EXPECT_EQ(o.rangeHigh, static_cast<int>(h.TrackCount() / 50));
    EXPECT_TRUE(std::regex_match(o.status, kFinish)) << o.status;

    // The status line: the copying text, one progress text per ten tracks, the finish.
    std::vector<std::string> statuses = scoped.recorder.Statuses();
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), "before");  // the fixture's marker
    // Taking the marker off leaves only the texts the backup set itself.
    statuses.erase(statuses.begin());
    EXPECT_EQ(statuses.front(), "Now Copying dive-E");
    EXPECT_EQ(statuses.back(), o.status);
    const std::regex progress(R"(Now Copying dive-E - [ \d]\d% - about \d+ sec left)");
    size_t progressTexts = 0;
    for (const std::string& s : statuses) progressTexts += std::regex_match(s, progress);
    EXPECT_GE(progressTexts, 1u);
    // Rounded up, because a started group of ten tracks may have its text as well: 25 tracks allow
    // (25 + 9) / 10 = 3 texts, for tracks 0, 10 and 20.
    EXPECT_LE(progressTexts, (h.TrackCount() + 9) / 10);

    EXPECT_EQ(scoped.recorder.Boxes(), std::vector<std::string>{});
    // The finish text appears twice, as the last status and as the only balloon.
    ASSERT_EQ(scoped.recorder.Balloons(), std::vector<std::string>{o.status});
    for (const auto& shown : scoped.recorder.shown()) {
        if (shown.kind != ScriptedResponder::Shown::Balloon) continue;
        EXPECT_EQ(shown.title, "Zelvan");
        EXPECT_EQ(shown.type, 3000u);
        EXPECT_EQ(shown.flags, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageBackupCopy,
    testing::Values(
        VolumeCase{"Fat16Card", 16384, 16, 0x1A2B3C4D, "CARD", "FAT", "CARD/1A2B-3C4D", false},
        VolumeCase{"Fat12FloppyUnderFiftyTracks", 160, 12, 0x0000BEEF, "", "FAT",
                   "[No Name]/0000-BEEF", false},
        VolumeCase{"Fat32Stick", 40960, 32, 0xCAFE0001, "STICK", "FAT32", "STICK/CAFE-0001", false},
        VolumeCase{"Fat16OnLoopDevice", 16384, 16, 0x00112233, "LOOP", "FAT", "LOOP/0011-2233",
                   true}),
    [](const testing::TestParamInfo<VolumeCase>& info) { return info.param.name; });

TEST(ImageBackup, TwoBackupsOfOneVolumeShareTheFolder) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string volume = dir / "card.img";
    testsupport::MakeFatImage(volume, 1440, 12, 0x12345678, "");
    testsupport::LinkDrive(dir.path(), 'E', volume);

    filebackuptest::ScopedRecorder scoped;
    // With two runs the fixture waits for a new second in between, so the second image cannot get
    // the name of the first.
    const std::vector<Outcome> runs = BackUpImage({.backupRoot = dir / "root", .times = 2});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].result, 1);
    EXPECT_EQ(runs[1].result, 1);

    const std::string folder = dir / "root/[No Name]/1234-5678";
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0], files[1]);
    // Both images are checked after the second run, which shows that the later backup left the
    // earlier one complete and read-only.
    for (const std::string& name : files) {
        EXPECT_TRUE(std::regex_match(name, kImageName)) << name;
        const std::string file = fs::path(folder) / name;
        EXPECT_TRUE(IsReadOnlyFile(file));
        std::string cmp = "cmp -i 256:0 " + Quote(file);
        cmp += " " + Quote(volume);
        EXPECT_EQ(testsupport::Run(cmp).status, 0);
    }
    // The label folder must be the only entry directly below the root.
    EXPECT_EQ(FilesIn(dir / "root"), std::vector<std::string>{"[No Name]"});
}

// A volume shorter than one sector has a geometry of 0 cylinders.
TEST(ImageBackup, ZeroCylindersGiveTheHeaderAlone) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    // 100 bytes do not fill one 512-byte sector. The backup must still succeed, and none of these
    // bytes may reach the image, which ends after its 256-byte header.
    testsupport::WriteFile(dir / "tiny.img", std::string(100, '\x5A'));
    testsupport::LinkDrive(dir.path(), 'E', dir / "tiny.img");

    filebackuptest::ScopedRecorder scoped;
    const std::vector<Outcome> runs = BackUpImage({.backupRoot = dir / "root"});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].result, 1);
    EXPECT_EQ(runs[0].cells[4], "    0");
    // This volume carries no label or serial to read, and the expected path uses "[No Name]" and
    // FFFF-FFFF in their place.
    const std::string folder = dir / "root/[No Name]/FFFF-FFFF";
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    const std::string image = folder + "/" + files[0];
    EXPECT_EQ(fs::file_size(image), 256u);
    EXPECT_TRUE(IsReadOnlyFile(image));
    // Offset 136 holds the cylinder count as eight bytes, here all zero.
    EXPECT_EQ(testsupport::DdRange(image, 136, 8), std::string(8, '\0'));
}

// One filter setting and its expected reaction: result 1 means the drive was backed up, 0 that it
// was refused. The same card, serial 1A2B-003C, is used for each case.
struct FilterCase {
    const char* name;
    int32_t filter;
    std::vector<uint32_t> registered;
    bool minimized;
    int result;
    std::vector<std::string> boxes;
    std::vector<std::string> balloons;  // the finish balloon is not listed
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageBackupFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(ImageBackupFilter, RefusedDrivesAreToldAndLeftAlone) {
    const FilterCase& c = GetParam();
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string volume = dir / "card.img";
    testsupport::MakeFatImage(volume, 160, 12, 0x1A2B003C, "CARD");
    testsupport::LinkDrive(dir.path(), 'E', volume);

    filebackuptest::ScopedRecorder scoped;
    const std::vector<Outcome> runs = BackUpImage({.backupRoot = dir / "root",
                                                   .serialFilter = c.filter,
                                                   .registered = c.registered,
                                                   .minimized = c.minimized});
    ASSERT_EQ(runs.size(), 1u);
    const Outcome& o = runs[0];
    // The expected kind of message depends on the minimized state, so the test stops here if the
    // window did not keep it.
    ASSERT_EQ(o.iconic, c.minimized);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(scoped.recorder.Boxes(), c.boxes);
    std::vector<std::string> balloons = scoped.recorder.Balloons();
    // A successful run ends with the finish balloon. It is removed here so that c.balloons lists
    // only what the filter itself showed.
    if (c.result == 1) {
        ASSERT_FALSE(balloons.empty());
        balloons.pop_back();
    }
    EXPECT_EQ(balloons, c.balloons);
    for (const auto& shown : scoped.recorder.shown()) {
        if (shown.kind == ScriptedResponder::Shown::Balloon && c.result == 0) {
            EXPECT_EQ(shown.title, "Zelvan");
            // A refusal balloon carries 10000 here, where the finish balloon of a completed copy
            // carries 3000.
            EXPECT_EQ(shown.type, 10000u);
            EXPECT_EQ(shown.flags, 1u);
        }
    }
    if (c.result == 0) {
        // A refused drive must keep the fixture's markers in the cells, the states, the bar and
        // the status, and not even the backup root may be created.
        for (int cell = 1; cell <= 8; ++cell) EXPECT_EQ(o.cells[cell], "x") << cell;
        EXPECT_EQ(o.states, kRowStates);
        EXPECT_EQ(o.position, 7);
        EXPECT_EQ(o.status, "before");
        EXPECT_FALSE(fs::exists(dir / "root"));
    } else {
        EXPECT_EQ(FilesIn(dir / "root/CARD/1A2B-003C").size(), 1u);
    }
}

// The full text belongs to the box of a normal window; a minimized one gets a balloon with the
// serial alone.
const std::string kRefusal =
    "ドライブ 'E' '1A2B-003C'はボリュームシリアルで\r\nバックアップ対象になっていませんので\r\n"
    "バックアップを行いませんでした";

// The unregistered serial differs from the card's only in its last digit, 3D against 3C, so a near
// match must be refused. An empty list refuses the card too, and in the accepted case the match is
// the second entry, so looking at the first alone would not do.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageBackupFilter,
    testing::Values(FilterCase{"UnregisteredAsksABox", 1, {0x1A2B003D}, false, 0, {kRefusal}, {}},
                    FilterCase{"MinimizedShowsTheSerialAlone", 1, {}, true, 0, {}, {"1A2B-003C"}},
                    FilterCase{
                        "RegisteredIsBackedUp", 1, {0x00000001, 0x1A2B003C}, false, 1, {}, {}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

}  // namespace
