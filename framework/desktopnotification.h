#pragma once

#include <string>

#include "common/wintypes.h"

// Sends a balloon to the desktop notification service when one is reachable;
// never waits for it. False when there is no service to send it to. With an
// action, the notification offers it as its default action.
class NotificationAction;
bool SendDesktopNotification(const std::string& title, const std::string& text, UINT timeoutMs,
                             NotificationAction* action);
