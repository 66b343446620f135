#pragma once

#include <string>

#include "tests/xvfb/xserver.h"

// The windows of an Xvfb server, found, stacked and clicked through xdotool
// and xwininfo.
namespace xvfbtest {

// Runs "xdotool args"; false when it failed.
bool Xdotool(const XServer& server, const std::string& args);
// The id of a shown window whose title matches the pattern (xdotool's regular
// expression) and that is not `other`, once there is one; empty when none came in time.
std::string WaitForWindow(const XServer& server, const std::string& titlePattern,
                          const std::string& other = {});
// True once no shown window's title matches the pattern.
bool WaitForNoWindow(const XServer& server, const std::string& titlePattern);
// Clicks the point (x, y) of a window whose template is width x height
// dialog units.
bool ClickAtUnits(const XServer& server, const std::string& window, int x, int y, int width,
                  int height);

// True when window `upper` lies above window `lower` in the stacking order.
bool StackedAbove(const XServer& server, const std::string& upper, const std::string& lower);

}  // namespace xvfbtest
