#pragma once

#include <cstdint>
#include <string>

#include "tests/support/testsupport.h"

namespace platform {
class RawVolume;
}

namespace testsupport {

// Lays a partition table on an existing image from an sfdisk(8) script.
void WritePartitionTable(const std::string& image, const std::string& script);

// Reads TrackCount tracks of TrackBytes in order, as the image backup does;
// a short track is a test failure.
std::string ReadTracks(platform::RawVolume& volume);

// cmp(1) of bytes read against dd(1) of [offset, offset+length) of the image.
void ExpectSameAsDd(const TempDir& dir, const std::string& image, uint64_t offset, uint64_t length,
                    const std::string& got);

}  // namespace testsupport
