#pragma once

#include <string>

#include "platform/drivemap.h"

// Why the drive's device may not be read, the device it names (so that the
// user knows what to ask rights for) and what the user can do about it.
std::string MissingRightsText(const platform::DriveMap& map, char letter);
