#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/zlv12dlg.h"

// The main window started offscreen in a folder of the test's, so that its
// settings file and standard backup root lie there.
namespace settingstest {

// What the load left in the window.
struct Loaded {
    std::vector<int> ticked;  // drive-list rows with a tick
    int32_t move = -9, doImage = -9, doFile = -9, startMin = -9, serialFilter = -9;
    std::string backupRoot, defaultRoot, iniPath;
    std::vector<std::pair<std::string, uint32_t>> serials;  // text and item data, list order
};

Loaded Capture(CMonitorDlg& window);

// Runs the window in dir; body runs once start-up is over. With exitCommand
// the window leaves through the exit command (which saves), else it just ends.
void RunWindowIn(const std::string& dir, const std::function<void(CMonitorDlg&)>& body,
                 bool exitCommand);

// The start-up state for a settings file (none when text is empty and absent).
Loaded LoadIn(const std::string& dir);

// Starts, applies change, leaves through the exit command; returns the file.
std::string SaveIn(const std::string& dir, const std::function<void(CMonitorDlg&)>& change = {});

// The file a first exit writes, keys in save order; DRV rows as given.
std::string FreshFile(const std::string& defdir, const std::vector<int>& ticked = {});

}  // namespace settingstest
