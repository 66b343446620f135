#pragma once

#include <functional>

class CMonitorDlg;

// Runs the main window offscreen and does the bench's work inside its loop,
// once start-up is done; the window ends when the work has.
void RunInBenchWindow(const std::function<void(CMonitorDlg&)>& body);
