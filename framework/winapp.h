#pragma once

#include "common/wintypes.h"

class CWnd;

// The application object: sets up Qt (the offscreen platform when headless),
// then calls InitInstance.
class CWinApp {
  public:
    CWinApp() = default;
    virtual ~CWinApp() = default;
    virtual BOOL InitInstance();
    // The exit status is m_exitCode as InitInstance left it.
    int Run(int argc, char** argv);

    CWnd* m_pMainWnd = nullptr;
    int m_exitCode = 0;
};

void InitCommonControls();
void AfxEnableControlContainer();
// Handles every waiting event, nested, on this thread.
void ProcessPendingEvents();
