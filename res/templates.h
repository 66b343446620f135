#pragma once

#include "framework/dialogtemplate.h"

// One function per dialog resource, each in the file named after its dialog.
const DialogTemplate& AboutDialogTemplate();     // 100
const DialogTemplate& MainDialogTemplate();      // 102
const DialogTemplate& DriveOpsDialogTemplate();  // 129
const DialogTemplate& SettingsDialogTemplate();  // 130
