#pragma once

#include <cstdint>

class WorkWindow;
struct BackupReport;

// The image backup of one drive into "<root>/<label>/<serial>/<time>.ZVK".
// Returns 1 when the image is in place, else 0; report, when given, learns
// why an image could not be begun.
int BackupImage(WorkWindow& window, int index, BackupReport* report = nullptr);

// From the device open to the published image; elapsedMs is the copy's time.
int CopyVolumeImage(WorkWindow& window, int index, uint32_t& elapsedMs, BackupReport* report);
