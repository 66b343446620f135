#pragma once

#include <memory>

#include "app/zlv12dlg.h"
#include "framework/deferredcalls.h"
#include "framework/devicechangesource.h"
#include "framework/enablewatch.h"
#include "framework/signalexit.h"

// What connects the main window to the world outside its own events: device
// changes, the exit asked for by a signal, and the retries of held work.
struct CMonitorDlg::AutoRunHooks {
    std::unique_ptr<DeviceChangeSource> deviceChanges;
    std::unique_ptr<SignalExit> signalExit;
    std::unique_ptr<EnableWatch> exitButtonWatch;
    DeferredCalls later;
    bool stopped = false;
};
