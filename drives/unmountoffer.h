#pragma once

#include <functional>
#include <string>

#include "common/wintypes.h"

namespace platform {
class DriveMap;
}

// A modal box: its text and style in, IDOK or IDCANCEL out.
using AskUser = std::function<int(const std::string& text, UINT type)>;

// Before a write to a drive's raw device: where a file system has the device
// mounted and udisks2 runs, asks whether to unmount it (Cancel the default)
// and unmounts it on OK. False when nothing may be written: the user said
// Cancel, or the unmount failed (its box says why). Without udisks2 the write
// goes on to its own refusal, which names the mount point.
bool OfferUnmount(const platform::DriveMap& drives, int driveIndex, const AskUser& ask);
