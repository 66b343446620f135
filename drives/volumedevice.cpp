/*
 * Puts calls in the Win32 manner, with BOOL results and counts through pointers, over a raw
 * volume. The caller owns the handle from OpenVolumeDevice and passes it to the geometry, read and
 * write calls, which return FALSE for an empty one. The size functions need only a geometry, not
 * an open device.
 */
#include "drives/volumedevice.h"

namespace {

platform::VolumeAccess AccessOf(VolumeMode mode) {
    return mode == VolumeMode::Read ? platform::VolumeAccess::Read : platform::VolumeAccess::Write;
}

// ReadFile's and WriteFile's contract: TRUE and the count, or FALSE and 0.
BOOL Report(const platform::Result<size_t, platform::DeviceError>& moved, uint32_t* done) {
    uint32_t count = moved ? static_cast<uint32_t>(moved.value()) : 0;
    if (done != nullptr) *done = count;
    return moved ? TRUE : FALSE;
}

VolumeHandle Refuse(platform::DeviceError error, platform::DeviceError* reason) {
    if (reason != nullptr) *reason = error;
    return {};
}

}  // namespace

VolumeHandle OpenVolumeDevice(const platform::DriveMap& map, int driveIndex, VolumeMode mode,
                              platform::DeviceError* reason) {
    // 0 to 25 stand for A to Z. The check comes before the index is made a letter, where 26 would
    // give '['.
    if (driveIndex < 0 || driveIndex > 25) return Refuse(platform::DeviceError::Invalid, reason);
    auto opened =
        platform::RawVolume::Open(map, static_cast<char>('A' + driveIndex), AccessOf(mode));
    if (!opened) return Refuse(opened.error(), reason);
    // The handle is the volume's sole owner and cannot be copied, so it is moved out of the
    // result.
    return std::move(opened.value());
}

BOOL GetDiskGeometry(const VolumeHandle& handle, DISK_GEOMETRY* geometry) {
    if (!handle || geometry == nullptr) return FALSE;
    *geometry = handle->Geometry();
    return TRUE;
}

BOOL ReadVolume(const VolumeHandle& handle, void* buffer, uint32_t length, uint32_t* done) {
    if (!handle) return Report(platform::DeviceError::Invalid, done);
    return Report(handle->Read(buffer, length), done);
}

BOOL WriteVolume(const VolumeHandle& handle, const void* buffer, uint32_t length, uint32_t* done,
                 platform::DeviceError* reason) {
    if (!handle) return Report(platform::DeviceError::Invalid, done);
    auto written = handle->Write(buffer, length);
    // reason is set only when the device's own write fails; a success or an empty handle leaves it
    // as it was.
    if (!written && reason != nullptr) {
        const platform::DeviceError e = written.error();
        *reason = e == platform::DeviceError::Access ? platform::DeviceError::ReadOnly : e;
    }
    return Report(written, done);
}

void CloseVolumeDevice(VolumeHandle& handle) {
    // Destroys the volume object and leaves the handle empty, so closing twice does no harm.
    handle.reset();
}

uint64_t VolumeBytes(const DISK_GEOMETRY& g) {
    // Each factor is widened first because the product outgrows 32 bits: 1024 cylinders of 255
    // tracks of 63 sectors of 512 bytes make 8,422,686,720.
    return static_cast<uint64_t>(g.Cylinders) * uint64_t{g.TracksPerCylinder} *
           uint64_t{g.SectorsPerTrack} * uint64_t{g.BytesPerSector};
}

uint64_t VolumeMegabytes(const DISK_GEOMETRY& g) {
    // Rounds down: 8,422,686,720 bytes are 8032.5 MB and give 8032.
    return VolumeBytes(g) / 1024 / 1024;
}

uint64_t TrackBytes(const DISK_GEOMETRY& g) {
    return uint64_t{g.SectorsPerTrack} * uint64_t{g.BytesPerSector};
}

uint64_t TrackCount(const DISK_GEOMETRY& g) {
    // Times TrackBytes this gives VolumeBytes again: 1024 * 255 = 261,120 tracks of 63 * 512 =
    // 32,256 bytes.
    return static_cast<uint64_t>(g.Cylinders) * uint64_t{g.TracksPerCylinder};
}
