#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/zlv12dlg.h"
#include "tests/e2e/mainwindow.h"
#include "tests/support/testsupport.h"

namespace e2etest {

// The main window in a test folder of its own, its texts hooked; skips
// without mkfs.fat and mtools.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // Hooks the window, forgets the start-up texts and sets what a run backs up.
    void Prepare(CMonitorDlg& w, int32_t doImage, int32_t doFile);

    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir{dir.path()};
    ScopedHookResponder hooks;
};

}  // namespace e2etest
