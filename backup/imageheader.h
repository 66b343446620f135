#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/block/geometry.h"

// The 256-byte header of a .ZVK backup image: the one place its layout lives.
struct ImageHeader {
    static constexpr std::size_t kSize = 256;
    static constexpr std::size_t kDataStart = 0x100;

    int64_t mtype = 0;
    int64_t cyl = 0;
    uint64_t trk = 0;
    uint64_t sec = 0;
    uint64_t byte = 0;

    static ImageHeader FromGeometry(const DISK_GEOMETRY& g);
    std::array<uint8_t, kSize> Encode() const;
    // Bytes beyond `length` read as zero; nothing is validated.
    static ImageHeader Decode(const uint8_t* bytes, std::size_t length);

    // The bytes a recovery writes from this header; none when its geometry is
    // no volume at all (a zero or negative factor, a track of 4 GiB or more,
    // a product that wraps), so that nothing is written from a damaged image.
    std::optional<uint64_t> DataBytes() const;

    uint32_t TrackBytes() const;
    uint64_t TrackCount() const;
    uint64_t VolumeBytes() const;
};

// BS_VolID of the FAT boot sector the image file's data begins with; 0 when
// there is none.
uint32_t ImageBootSerial(const std::string& path);
