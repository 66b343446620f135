#pragma once

#include <cstdint>

// What the drive operations dialog hands back for the main window to carry out.
enum DriveAction : int32_t {
    kActionNone = -1,
    kActionRecovery = 0,
    kActionImageBackup = 1,
    kActionFileBackup = 2,
};
