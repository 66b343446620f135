/*
 * Checks that the serial filter decides whether a volume is backed up, and how a refusal is
 * announced. Each case builds a one-file FAT image as drive E, runs FileBackup in a recording
 * window with moving turned on, and then compares boxes, balloons, the backup folder and what is
 * left on the image.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "backup/filebackup.h"
#include "tests/backup/filebackup_volume.h"
#include "tests/backup/filebackup_window.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using namespace filebackuptest;
using testsupport::TempDir;

namespace {

// Shown to the user as two halves of four hex digits, 1A2B-003C, the form used in the refusal text
// and the balloon.
constexpr uint32_t kSerial = 0x1A2B003C;
const std::string kRefusal =
    "ドライブ 'E' '1A2B-003C'はボリュームシリアルで\r\nバックアップ対象になっていませんので\r\n"
    "バックアップを行いませんでした";

struct FilterCase {
    const char* name;
    int32_t filter;
    std::vector<uint32_t> registered;
    bool minimized;
    bool backedUp;
    std::vector<std::string> boxes;
    std::vector<std::string> balloons;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class FileBackupFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(FileBackupFilter, RefusesUnregisteredSerialsWithTheRightNotice) {
    const FilterCase& c = GetParam();
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string image = dir / "card.img";
    testsupport::MakeFatImage(image, 1440, 12, kSerial, "CARD");
    BuildVolume(image, dir / "work", {{"A.TXT", 10, ""}});
    testsupport::LinkDrive(dir.path(), 'E', image);

    ScopedRecorder scoped;
    int32_t busyAfter = -1;
    bool iconic = false;
    RunInRecordingWindow([&](testsupport::RecordingWindow& window) {
        if (c.minimized) {
            window.minimized = true;
        }
        iconic = window.IsMinimized() != FALSE;
        ApplyOptions(window, {.backupRoot = dir / "root",
                              .moveAfterBackup = 1,
                              .serialFilter = c.filter,
                              .registered = c.registered});
        // Drives are passed as an index from A, so E is 4.
        FileBackup(window).BackupFiles('E' - 'A');
        busyAfter = window.busy;
    });

    // Makes sure the window really was in the state the case asks for; otherwise a box or balloon
    // would prove nothing.
    ASSERT_EQ(iconic, c.minimized);
    EXPECT_EQ(scoped.recorder.Boxes(), c.boxes);
    EXPECT_EQ(scoped.recorder.Balloons(), c.balloons);
    // The busy flag must be 1 at each moment the recorder noted it, and back to 0 afterwards, also
    // when the volume was refused.
    for (int32_t busy : scoped.recorder.busySeen) EXPECT_EQ(busy, 1);
    EXPECT_EQ(busyAfter, 0);
    EXPECT_EQ(fs::exists(dir / "root/CARD"), c.backedUp);
    Extract(image, dir / "after");
    // With the move on, a volume that was backed up ends empty, while a refused one must still
    // hold A.TXT.
    EXPECT_EQ(ListFiles(dir / "after").empty(), c.backedUp) << "a refused volume was moved";
    EXPECT_EQ(FsckProblems(image), "");
}

// The filter value 7 acts as on, just like 1. Serial 0x1A2B003D differs from the card's in its
// last digit alone and is still refused, so the whole number must match. When minimized, the
// refusal comes as a balloon and no box opens.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileBackupFilter,
    testing::Values(
        FilterCase{"FilterOffBacksUp", 0, {}, false, true, {}, {}},
        FilterCase{"RegisteredSerialBacksUp", 1, {0x11111111, kSerial}, false, true, {}, {}},
        FilterCase{"NoRegisteredSerialAsksABox", 1, {}, false, false, {kRefusal}, {}},
        FilterCase{"OtherSerialAsksABox", 7, {0x1A2B003D}, false, false, {kRefusal}, {}},
        FilterCase{
            "MinimizedShowsTheSerialAlone", 1, {0x00000001}, true, false, {}, {"1A2B-003C"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
