/*
 * Skips a test when the tools for making card images are missing, and readies an open window by
 * dropping recorded texts and setting its backup options.
 */
#include "tests/e2e/windowfixture.h"

namespace e2etest {

void MainWindowTest::SetUp() {
    if (!testsupport::HaveCommand("mkfs.fat") || !testsupport::HaveCommand("mcopy")) {
        GTEST_SKIP() << "mkfs.fat and mtools are needed";
    }
}

void MainWindowTest::Prepare(CMonitorDlg& w, int32_t doImage, int32_t doFile) {
    hooks.responder.window = &w;
    hooks.responder.seen.clear();  // the start-up balloon
    hooks.responder.Clear();
    w.m_backupRoot = dir / "BACKUP";
    w.m_doImage = doImage;
    w.m_doFile = doFile;
    w.m_serialFilter = 0;
}

}  // namespace e2etest
