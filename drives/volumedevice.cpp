#include "drives/volumedevice.h"

// Placeholder: replaced by the raw device work.
VolumeHandle OpenVolumeDevice(int, VolumeMode) { return {}; }
BOOL GetDiskGeometry(const VolumeHandle&, DISK_GEOMETRY*) { return FALSE; }
BOOL ReadVolume(const VolumeHandle&, void*, uint32_t, uint32_t* done) {
    *done = 0;
    return FALSE;
}
BOOL WriteVolume(const VolumeHandle&, const void*, uint32_t, uint32_t* done) {
    *done = 0;
    return FALSE;
}
void CloseVolumeDevice(VolumeHandle& handle) { handle.reset(); }
uint64_t VolumeBytes(const DISK_GEOMETRY&) { return 0; }
uint64_t VolumeMegabytes(const DISK_GEOMETRY&) { return 0; }
uint64_t TrackBytes(const DISK_GEOMETRY&) { return 0; }
uint64_t TrackCount(const DISK_GEOMETRY&) { return 0; }
