#pragma once

#include <cstdint>

class WorkWindow;

// The image backup of one drive into "<root>/<label>/<serial>/<time>.ZVK".
// Returns 1 when the image is in place, else 0.
int BackupImage(WorkWindow& window, int index);

// From the device open to the published image; elapsedMs is the copy's time.
int CopyVolumeImage(WorkWindow& window, int index, uint32_t& elapsedMs);
