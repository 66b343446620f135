#pragma once

#include <cstdint>

// The platform's stand-in for the Windows record of the same name: same field
// types, same order, same media-type numbers.
enum MEDIA_TYPE : int32_t {
    Unknown = 0,
    F5_1Pt2_512 = 1,
    F3_1Pt44_512 = 2,
    F3_2Pt88_512 = 3,
    F3_20Pt8_512 = 4,
    F3_720_512 = 5,
    F5_360_512 = 6,
    F5_320_512 = 7,
    F5_320_1024 = 8,
    F5_180_512 = 9,
    F5_160_512 = 10,
    RemovableMedia = 11,
    FixedMedia = 12,
};

struct DISK_GEOMETRY {
    int64_t Cylinders;
    MEDIA_TYPE MediaType;
    uint32_t TracksPerCylinder;
    uint32_t SectorsPerTrack;
    uint32_t BytesPerSector;
};
static_assert(sizeof(DISK_GEOMETRY) == 24);

namespace platform {

// A geometry whose product is exactly the volume size in whole sectors, so a
// copy of TrackCount tracks covers every byte: 255 x 63 when that divides it,
// the classic floppy geometries for floppy sizes, else a factorisation with a
// track of 32 KiB to 1 MiB where the size allows.
DISK_GEOMETRY GeometryForSize(uint64_t volumeBytes, uint32_t bytesPerSector, MEDIA_TYPE media);

}  // namespace platform
