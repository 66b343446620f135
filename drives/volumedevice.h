#pragma once

#include <cstdint>
#include <memory>

#include "common/wintypes.h"
#include "platform/block/geometry.h"
#include "platform/drivemap.h"
#include "platform/rawvolume.h"

// A drive's raw volume device; an empty handle is a failed open.
using VolumeHandle = std::unique_ptr<platform::RawVolume>;
enum class VolumeMode { Read, Write };

// reason, when given, receives why an open failed.
VolumeHandle OpenVolumeDevice(const platform::DriveMap& map, int driveIndex, VolumeMode mode,
                              platform::DeviceError* reason = nullptr);
BOOL GetDiskGeometry(const VolumeHandle& handle, DISK_GEOMETRY* geometry);
// Sequential transfers; TRUE when the call succeeded, the count moved in *done.
BOOL ReadVolume(const VolumeHandle& handle, void* buffer, uint32_t length, uint32_t* done);
// reason, when given, receives why a write failed; a device that refuses a
// write on a write open is read-only.
BOOL WriteVolume(const VolumeHandle& handle, const void* buffer, uint32_t length, uint32_t* done,
                 platform::DeviceError* reason = nullptr);
void CloseVolumeDevice(VolumeHandle& handle);

uint64_t VolumeBytes(const DISK_GEOMETRY& g);
uint64_t VolumeMegabytes(const DISK_GEOMETRY& g);
uint64_t TrackBytes(const DISK_GEOMETRY& g);
uint64_t TrackCount(const DISK_GEOMETRY& g);
