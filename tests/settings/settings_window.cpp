/*
 * Runs the main window in a chosen folder and hands back what it loaded or saved. LoadIn and
 * SaveIn both go through RunWindowIn: the first captures the state and ends the dialog without
 * saving, the second applies a change, leaves by the exit command and reads the file. FreshFile
 * builds an expected text without a window.
 */
#include "tests/settings/settings_window.h"

#include <algorithm>
#include <cstdio>

#include "tests/support/loopedwindow.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testsupport.h"

namespace settingstest {

// Overwrites each numeric option, so a -9 still in Loaded means this was not run.
Loaded Capture(CMonitorDlg& window) {
    Loaded state;
    for (int i = 0; i < kDriveCount; ++i) {
        if (window.m_driveList.GetCheck(i)) state.ticked.push_back(i);
    }
    state.move = window.m_moveAfterBackup;
    state.doImage = window.m_doImage;
    state.doFile = window.m_doFile;
    state.startMin = window.m_startMinimized;
    state.serialFilter = window.m_serialFilter;
    state.backupRoot = window.m_backupRoot;
    state.defaultRoot = window.m_defaultRoot;
    state.iniPath = window.m_iniPath;
    for (int i = 0; i < window.m_serialList.GetCount(); ++i) {
        std::string text;
        window.m_serialList.GetText(i, text);
        state.serials.emplace_back(text, static_cast<uint32_t>(window.m_serialList.GetItemData(i)));
    }
    return state;
}

void RunWindowIn(const std::string& dir, const std::function<void(CMonitorDlg&)>& body,
                 bool exitCommand) {
    // Locals are destroyed in reverse order, so the window is gone before the script and the
    // folder scope end.
    testsupport::ScopedChdir here(dir);
    testsupport::ScopedScript quiet;  // keeps balloons and boxes off standard error
    testsupport::LoopedMainWindow window([&body, exitCommand](CMonitorDlg& w) {
        // Calling an empty std::function would throw, and SaveIn's change is empty by default.
        if (body) body(w);
        if (exitCommand) {
            w.OnExit();
        } else {
            w.EndDialog(IDOK);
        }
    });
    window.DoModal();
}

Loaded LoadIn(const std::string& dir) {
    Loaded state;
    RunWindowIn(
        dir, [&](CMonitorDlg& window) { state = Capture(window); }, false);
    return state;
}

std::string SaveIn(const std::string& dir, const std::function<void(CMonitorDlg&)>& change) {
    RunWindowIn(dir, change, true);
    return testsupport::ReadFile(dir + "/ZVL12.ini");
}

std::string FreshFile(const std::string& defdir, const std::vector<int>& ticked) {
    std::string text = "[ZELVAN]\n";
    for (int i = 0; i < kDriveCount; ++i) {
        char line[32];
        const bool on = std::find(ticked.begin(), ticked.end(), i) != ticked.end();
        std::snprintf(line, sizeof line, "DRV-%.2d=%d\n", i, on ? 1 : 0);
        text += line;
    }
    text += "MOVE=0\nDOIMAGE=1\nDOFILE=1\nSTARTMIN=0\nSERIALFILTER=0\nSERIALS=0\n";
    return text + "DEFDIR=" + defdir + "\n";
}

}  // namespace settingstest
