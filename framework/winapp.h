#pragma once

#include "framework/wintypes.h"

class CWnd;

// The application object: sets up Qt (the offscreen platform when headless),
// then calls InitInstance.
class CWinApp {
  public:
    CWinApp() = default;
    virtual ~CWinApp() = default;
    virtual BOOL InitInstance();
    int Run(int argc, char** argv);

    CWnd* m_pMainWnd = nullptr;
};

void InitCommonControls();
void AfxEnableControlContainer();
// Handles every waiting event, nested, on this thread.
void ProcessPendingEvents();
