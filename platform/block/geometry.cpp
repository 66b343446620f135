/*
 * Splits a volume's whole sectors into cylinders, heads and sectors per track. It tries the floppy
 * table first, then 255 x 63, then one head with a long track that divides the count. A trailing
 * part of a sector is not counted, and a zero sector size or a volume below one sector leaves all
 * counts zero.
 */
#include "platform/block/geometry.h"

#include <array>

namespace platform {
namespace {

struct FloppyFormat {
    uint64_t bytes;
    uint32_t cylinders, heads, sectors;
    MEDIA_TYPE media;
};

// In each row bytes equals cylinders x heads x sectors x 512, as in 80 x 2 x 18 x 512 = 1474560; a
// new row must keep this.
constexpr std::array<FloppyFormat, 8> kFloppies{{
    {163840, 40, 1, 8, F5_160_512},
    {184320, 40, 1, 9, F5_180_512},
    {327680, 40, 2, 8, F5_320_512},
    {368640, 40, 2, 9, F5_360_512},
    {737280, 80, 2, 9, F3_720_512},
    {1228800, 80, 2, 15, F5_1Pt2_512},
    {1474560, 80, 2, 18, F3_1Pt44_512},
    {2949120, 80, 2, 36, F3_2Pt88_512},
}};

constexpr uint64_t kHeads = 255;
constexpr uint64_t kSectorsPerTrack = 63;
constexpr uint64_t kMaxTrackBytes = uint64_t{1024} * 1024;

// The largest divisor of `sectors` whose track stays within 1 MiB; when the
// count has a divisor from 32 KiB up it is found first, else a shorter track.
uint32_t TrackSectors(uint64_t sectors, uint32_t bytesPerSector) {
    // With 512-byte sectors the search starts at 2048. For 100000 sectors it stops at 2000, which
    // gives 50 cylinders.
    uint64_t most = kMaxTrackBytes / bytesPerSector;
    if (most == 0) most = 1;
    if (most > sectors) most = sectors;
    for (uint64_t s = most; s > 1; --s) {
        if (sectors % s == 0) return static_cast<uint32_t>(s);
    }
    return 1;
}

}  // namespace

DISK_GEOMETRY GeometryForSize(uint64_t volumeBytes, uint32_t bytesPerSector, MEDIA_TYPE media) {
    DISK_GEOMETRY g{0, media, 0, 0, bytesPerSector};
    if (bytesPerSector == 0) return g;
    uint64_t sectors = volumeBytes / bytesPerSector;
    if (sectors == 0) return g;
    if (bytesPerSector == 512) {
        for (const FloppyFormat& f : kFloppies) {
            if (f.bytes == sectors * 512) {
                // A floppy match replaces the caller's media type, which the other results keep.
                return DISK_GEOMETRY{f.cylinders, f.media, f.heads, f.sectors, 512};
            }
        }
    }
    if (sectors % (kHeads * kSectorsPerTrack) == 0) {
        g.Cylinders = static_cast<int64_t>(sectors / (kHeads * kSectorsPerTrack));
        g.TracksPerCylinder = kHeads;
        g.SectorsPerTrack = kSectorsPerTrack;
        return g;
    }
    g.SectorsPerTrack = TrackSectors(sectors, bytesPerSector);
    g.TracksPerCylinder = 1;
    g.Cylinders = static_cast<int64_t>(sectors / g.SectorsPerTrack);
    return g;
}

}  // namespace platform
