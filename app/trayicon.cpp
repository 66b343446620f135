#include "app/trayicon.h"

// Placeholder: replaced by the notification-area work.
BOOL CTrayIcon::AddIcon(int, UINT, CWnd*, const char*) { return TRUE; }
BOOL CTrayIcon::SetCallbackMessage(UINT, CWnd*) { return TRUE; }
BOOL CTrayIcon::ShowBalloon(UINT, CWnd*, const char*, const char*, UINT, DWORD) { return TRUE; }
BOOL CTrayIcon::DeleteIcon(UINT, CWnd*) { return TRUE; }
