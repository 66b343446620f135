/*
 * Checks the cylinder, track and sector numbers made up for a volume of a given size. The main
 * property is that their product equals the size rounded down to whole sectors; the track length
 * is then held to bounds that depend on how the sector count divides. Floppy sizes, the media type
 * and empty volumes have tests of their own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/block/geometry.h"

namespace {

uint64_t Product(const DISK_GEOMETRY& g) {
    // The cast on the first factor makes the whole product 64 bits wide, which sizes such as 2^40
    // bytes need.
    return static_cast<uint64_t>(g.Cylinders) * g.TracksPerCylinder * g.SectorsPerTrack *
           g.BytesPerSector;
}

// Whether some track of 32 KiB to 1 MiB divides the volume exactly.
bool HasTrackInRange(uint64_t sectors, uint32_t bytesPerSector) {
    // s is a candidate for sectors per track: with 512-byte sectors, 64 to 2048 of them fall
    // within the range.
    for (uint64_t s = 1; s * bytesPerSector <= 1024ull * 1024 && s <= sectors; ++s) {
        if (s * bytesPerSector >= 32ull * 1024 && sectors % s == 0) return true;
    }
    return false;
}

struct SizeCase {
    const char* name;
    uint64_t bytes;
    uint32_t bytesPerSector;
};

class GeometryCovers : public testing::TestWithParam<SizeCase> {};

// Every whole sector is covered, with a track length the copy loop can use.
TEST_P(GeometryCovers, EveryWholeSector) {
    const SizeCase& c = GetParam();
    DISK_GEOMETRY g = platform::GeometryForSize(c.bytes, c.bytesPerSector, RemovableMedia);
    // Division drops a partial last sector: 10 MiB + 100 bytes counts as 20480 sectors.
    uint64_t sectors = c.bytes / c.bytesPerSector;
    EXPECT_EQ(Product(g), sectors * c.bytesPerSector);
    EXPECT_EQ(g.BytesPerSector, c.bytesPerSector);
    ASSERT_GT(g.SectorsPerTrack, 0u);
    uint64_t track = uint64_t{g.SectorsPerTrack} * g.BytesPerSector;
    EXPECT_LE(track, 1024u * 1024u);
    // A multiple of 255 * 63 = 16065 sectors must get exactly that geometry. Its track of 63 * 512
    // = 32256 bytes is just under 32 KiB, so the lower bound is checked only in the other branch,
    // and only where a fitting track exists.
    if (sectors % (255ull * 63) == 0) {
        EXPECT_EQ(g.TracksPerCylinder, 255u);
        EXPECT_EQ(g.SectorsPerTrack, 63u);
    } else if (HasTrackInRange(sectors, c.bytesPerSector)) {
        EXPECT_GE(track, 32u * 1024u);
    }
}

// The odd sizes probe the divisor search. 2^21 + 1 sectors divide by 387, a track of 198144 bytes,
// so the lower bound applies. 2^20 + 1 is 17 * 61681, whose divisors give tracks too short or too
// long, so only the upper bound holds, as for the prime count.
INSTANTIATE_TEST_SUITE_P(Sizes, GeometryCovers,
                         testing::Values(SizeCase{"Chs2GB", 245ull * 255 * 63 * 512, 512},
                                         SizeCase{"Chs4KSectors", 3ull * 255 * 63 * 4096, 4096},
                                         SizeCase{"Card8GB", 15523840ull * 512, 512},
                                         SizeCase{"Stick16GB", 31266816ull * 512, 512},
                                         SizeCase{"PrimeSectors", 1000003ull * 512, 512},
                                         SizeCase{"TwoToThe21Plus1", ((1ull << 21) + 1) * 512, 512},
                                         SizeCase{"TwoToThe20Plus1", ((1ull << 20) + 1) * 512, 512},
                                         SizeCase{"TwiceAPrime", 2ull * 1000003 * 512, 512},
                                         SizeCase{"OneSector", 512, 512},
                                         SizeCase{"FewSectors", 7ull * 512, 512},
                                         SizeCase{"PartialTail", 10 * 1024 * 1024 + 100, 512},
                                         SizeCase{"Huge", (1ull << 40) + 4096, 4096}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Geometry, FloppySizesGetTheirClassicGeometry) {
    struct Floppy {
        uint64_t bytes;
        int64_t cylinders;
        uint32_t heads, sectors;
        MEDIA_TYPE media;
    } floppies[] = {
        {160ull * 1024, 40, 1, 8, F5_160_512},     {180ull * 1024, 40, 1, 9, F5_180_512},
        {320ull * 1024, 40, 2, 8, F5_320_512},     {360ull * 1024, 40, 2, 9, F5_360_512},
        {720ull * 1024, 80, 2, 9, F3_720_512},     {1200ull * 1024, 80, 2, 15, F5_1Pt2_512},
        {1440ull * 1024, 80, 2, 18, F3_1Pt44_512}, {2880ull * 1024, 80, 2, 36, F3_2Pt88_512},
    };
    for (const Floppy& f : floppies) {
        SCOPED_TRACE(f.bytes);
        // RemovableMedia is passed in, yet the result must carry the specific floppy type. For
        // 1440 KiB, 80 * 2 * 18 * 512 = 1474560 bytes covers the size exactly.
        DISK_GEOMETRY g = platform::GeometryForSize(f.bytes, 512, RemovableMedia);
        EXPECT_EQ(g.Cylinders, f.cylinders);
        EXPECT_EQ(g.TracksPerCylinder, f.heads);
        EXPECT_EQ(g.SectorsPerTrack, f.sectors);
        EXPECT_EQ(g.BytesPerSector, 512u);
        EXPECT_EQ(g.MediaType, f.media);
        EXPECT_EQ(Product(g), f.bytes);
    }
}

TEST(Geometry, KeepsTheMediaTypeAndHandlesNothing) {
    DISK_GEOMETRY fixed = platform::GeometryForSize(64ull * 1024 * 1024, 512, FixedMedia);
    EXPECT_EQ(fixed.MediaType, FixedMedia);
    DISK_GEOMETRY empty = platform::GeometryForSize(0, 512, RemovableMedia);
    EXPECT_EQ(Product(empty), 0u);
    // One byte short of a sector counts as no sectors, the same as an empty volume.
    DISK_GEOMETRY tiny = platform::GeometryForSize(511, 512, RemovableMedia);
    EXPECT_EQ(Product(tiny), 0u);
}

}  // namespace
