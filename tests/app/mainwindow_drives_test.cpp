/*
 * Starts the main window on a folder of prepared drives and checks what the drive list shows. The
 * fixture makes a FAT image, a link to a missing device and an image of zeros; Start runs the
 * window and copies three rows out, and the tests compare those copies. A test that needs a drive
 * in a special state must set it up before Start.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/mainwindow_harness.h"
#include "tests/support/testsupport.h"

namespace {

using mainwindowtest::RunMainWindow;
using testsupport::TempDir;

constexpr int kE = 4, kF = 5, kG = 6;

struct Row {
    std::array<std::string, 9> cells;
};

// Copies the texts out, because the tests look at them after the window has gone.
Row ReadRow(const CMonitorDlg& w, int index) {
    Row row;
    for (int c = 0; c < 9; ++c) row.cells[c] = w.m_driveList.GetItemText(index, c);
    return row;
}

class MainWindowDrives : public testing::Test {
  protected:
    void SetUp() override {
        if (!testsupport::HaveCommand("mkfs.fat")) GTEST_SKIP() << "mkfs.fat is not installed";
        image = dir / "camera.img";
        testsupport::MakeFatImage(image, 16384, 16, 0x1A2B003C, "CAMERA");
        testsupport::LinkDrive(dir.path(), 'E', image);
        // F leads to a path that does not exist, while G opens but holds 1 << 20 zero bytes, so it
        // has no file system to recognise.
        testsupport::LinkDrive(dir.path(), 'F', dir / "no-such-device");
        testsupport::WriteFile(dir / "zeros.img", std::string(1 << 20, '\0'));
        testsupport::LinkDrive(dir.path(), 'G', dir / "zeros.img");
    }

    // Runs the window and returns the rows of E:, F: and G:.
    void Start() {
        testsupport::ScopedChdir here(dir.path());
        testsupport::ScopedScript quiet;
        RunMainWindow([this](CMonitorDlg& w) {
            e = ReadRow(w, kE);
            f = ReadRow(w, kF);
            g = ReadRow(w, kG);
        });
    }

    TempDir dir;
    std::string image;
    Row e, f, g;
};

// The size figures are those of a geometry that covers the whole image.
TEST_F(MainWindowDrives, FatVolumeFillsItsRowFromTheQueryAndTheGeometry) {
    Start();
    EXPECT_EQ(e.cells[0], "-E-");
    EXPECT_EQ(e.cells[1], "FAT");
    EXPECT_EQ(e.cells[2], "1A2B-003C");
    EXPECT_EQ(e.cells[3], "  16 MB");
    EXPECT_EQ(e.cells[7], " 512");
    EXPECT_EQ(e.cells[8], "CAMERA");
    const long long cylinders = std::atoll(e.cells[4].c_str());
    const long long tracks = std::atoll(e.cells[5].c_str());
    const long long sectors = std::atoll(e.cells[6].c_str());
    // Cylinders, tracks and sectors may split the size in different ways, so their product is
    // checked: 16 MB at 512 bytes a sector is 32768 sectors.
    EXPECT_EQ(cylinders * tracks * sectors * 512,
              static_cast<long long>(std::filesystem::file_size(image)));
    // The cell is padded to five characters; atoll above skips the leading blanks.
    EXPECT_EQ(e.cells[4].size(), 5u) << "'" << e.cells[4] << "'";
    EXPECT_GE(e.cells[5].size(), 4u);
}

TEST_F(MainWindowDrives, AbsentOrUnrecognisedVolumesShowOnlyTheirLabel) {
    Start();
    for (const Row* row : {&f, &g}) {
        for (int c = 1; c < 9; ++c) EXPECT_EQ(row->cells[c], "") << "column " << c;
    }
    EXPECT_EQ(f.cells[0], "-F-");
    EXPECT_EQ(g.cells[0], "-G-");
}

// A volume held by someone else is queried, but its device does not open.
TEST_F(MainWindowDrives, HeldDeviceShowsIdentityWithoutSizeFigures) {
    const int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // An flock lock belongs to the open file description, so it shuts out a second open in this
    // same process too. It must be held until Start returns.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    Start();
    close(fd);
    EXPECT_EQ(e.cells[1], "FAT");
    EXPECT_EQ(e.cells[2], "1A2B-003C");
    EXPECT_EQ(e.cells[8], "CAMERA");
    // Columns 3 to 7 hold the size and the geometry, which need the device opened; the identity
    // cells above are filled without it.
    for (int c = 3; c <= 7; ++c) EXPECT_EQ(e.cells[c], "") << "column " << c;
}

}  // namespace
