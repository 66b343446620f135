// Device changes that arrive in the middle of work, in this process.
#include <gtest/gtest.h>

#include "framework/winapp.h"
#include "tests/e2e/mainwindow.h"
#include "tests/e2e/windowfixture.h"
#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"

namespace e2etest {
namespace {

constexpr int E = 4;
constexpr int F = 5;

class HeldChange : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (IsSkipped()) return;
        e = MakeCard(dir / "e.img", 0x0000E00E, "ECARD");
        f = MakeCard(dir / "f.img", 0x0000F00F, "FCARD");
    }
    void Prepare(CMonitorDlg& w, int32_t doImage, int32_t doFile) {
        MainWindowTest::Prepare(w, doImage, doFile);
        w.m_driveList.SetCheck(E, TRUE);
        w.m_driveList.SetCheck(F, TRUE);
    }
    // At the first file copied from E: F's card arrives and its change is delivered.
    void InsertFDuringTheCopyOfE(CMonitorDlg& w) {
        hooks.responder.onStatus = [this, &w](const std::string& text) {
            if (changed || text.find(" - E:\\") == std::string::npos) return;
            changed = true;
            testsupport::LinkDrive(dir.path(), 'F', f.image);
            busyBefore = w.m_busy;
            w.OnDeviceChange(0x8000, 0);
            busyAfter = w.m_busy;
            balloonsInside = static_cast<int>(hooks.responder.Balloons().size());
        };
    }
    void ExpectBothBackedUpOnceInOrder() {
        EXPECT_EQ(busyBefore, 1);
        EXPECT_EQ(busyAfter, 1) << "a run started inside the file backup";
        EXPECT_EQ(balloonsInside, 1) << "only E's balloon may come before E's copy ends";
        EXPECT_EQ(hooks.responder.CountOf(BackingUpText('E')), 1);
        EXPECT_EQ(hooks.responder.CountOf(BackingUpText('F')), 1);
        const std::string root = dir / "BACKUP";
        ASSERT_EQ(FileBackupsOf(root, f, 'F').size(), 1u);
        EXPECT_EQ(CompareTree(f.image, FileBackupsOf(root, f, 'F')[0], dir / "x"), "");
        EXPECT_EQ(FileBackupsOf(root, e, 'E').size(), 1u);
    }

    Card e, f;
    bool changed = false;
    int32_t busyBefore = -1, busyAfter = -1;
    int balloonsInside = -1;
};

TEST_F(HeldChange, DuringTheRunsFileBackupIsScannedOnceAfterIt) {
    RunMainWindow([&](CMonitorDlg& w) {
        Prepare(w, 0, 1);
        testsupport::LinkDrive(dir.path(), 'E', e.image);
        InsertFDuringTheCopyOfE(w);
        w.RunAutoBackup();
        EXPECT_EQ(w.m_busy, 0);
        EXPECT_TRUE(w.m_exitButton.IsWindowEnabled());
    });
    ASSERT_TRUE(changed);
    ExpectBothBackedUpOnceInOrder();
}

TEST_F(HeldChange, DuringAHandStartedFileBackupIsScannedWhenTheControlsReturn) {
    RunMainWindow([&](CMonitorDlg& w) {
        Prepare(w, 0, 1);
        testsupport::LinkDrive(dir.path(), 'E', e.image);
        w.RunAutoBackup();  // E's first backup, by the scan
        hooks.responder.seen.clear();
        hooks.responder.Clear();
        InsertFDuringTheCopyOfE(w);
        // As the drive operations dialog does it: controls off, the backup, controls on.
        w.EnableControls(FALSE);
        w.BackupFiles(E);
        w.EnableControls(TRUE);
        ProcessPendingEvents();
    });
    ASSERT_TRUE(changed);
    EXPECT_EQ(busyAfter, 1);
    EXPECT_EQ(hooks.responder.CountOf(BackingUpText('F')), 1);
    EXPECT_EQ(hooks.responder.CountOf(BackingUpText('E')), 0) << "E was backed up by hand";
    ASSERT_EQ(FileBackupsOf(dir / "BACKUP", f, 'F').size(), 1u);
}

// Not held: with m_busy 0 a change inside the scan's message box runs a scan
// of its own, and the outer scan does not back up again what it handled.
// The box here is the serial filter's, for E's card; F's serial is registered.
TEST_F(HeldChange, DuringAScanMessageBoxRunsANestedScan) {
    int balloonsInBox = -1;
    RunMainWindow([&](CMonitorDlg& w) {
        Prepare(w, 0, 0);
        w.m_serialFilter = 1;
        w.m_serialList.SetItemData(w.m_serialList.AddString("0000-F00F"), 0x0000F00F);
        testsupport::LinkDrive(dir.path(), 'E', e.image);
        hooks.responder.onBox = [&](const std::string&) {
            if (changed) return;
            changed = true;
            testsupport::LinkDrive(dir.path(), 'F', f.image);
            w.OnDeviceChange(0x8000, 0);
            balloonsInBox = static_cast<int>(hooks.responder.Balloons().size());
        };
        w.RunAutoBackup();
    });
    ASSERT_TRUE(changed);
    EXPECT_EQ(balloonsInBox, 1);
    EXPECT_EQ(hooks.responder.CountOf("ドライブ 'E' '0000-E00E'はボリュームシリアルで\r\n"
                                      "バックアップ対象になっていませんので\r\n"
                                      "バックアップを行いませんでした"),
              1);
    EXPECT_EQ(hooks.responder.CountOf(BackingUpText('F')), 1);
}

}  // namespace
}  // namespace e2etest
