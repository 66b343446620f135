/*
 * Pins the 256-byte image header down to single bytes and checks the sizes derived from it.
 * Geometries go through FromGeometry and Encode and are compared with bytes laid out by hand;
 * Decode is then fed complete, shortened and arbitrary input. Since the expected layout does not
 * come from the codec, a change of offset, byte order or widening fails here even if Encode and
 * Decode still agree with each other.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "backup/imageheader.h"

namespace {

using Bytes = std::array<uint8_t, ImageHeader::kSize>;

// The layout written out by hand, independent of the codec's own constants.
Bytes HandMadeHeader(const std::array<uint8_t, 40>& numbers) {
    // The array starts zeroed, so each byte not written below is expected to be 0.
    Bytes b{};
    // Both lengths include the terminating NUL: 11 characters and 1 here, 17 and 1 for the text at
    // offset 16, which therefore ends at byte 33.
    std::memcpy(b.data(), "ZVL12V1.0.0", 12);
    std::memcpy(b.data() + 16, "data start@0x0100", 18);
    // Five numbers of eight bytes fill offsets 128 to 167, in the order media type, cylinders,
    // tracks, sectors, bytes per sector.
    std::memcpy(b.data() + 128, numbers.data(), numbers.size());
    return b;
}

TEST(ImageHeader, RemovableCardGivesTheDocumentedBytesAndSizes) {
    DISK_GEOMETRY g{245, RemovableMedia, 255, 63, 512};
    const ImageHeader h = ImageHeader::FromGeometry(g);
    // clang-format off
    const Bytes expected = HandMadeHeader({
        0x0B, 0, 0, 0, 0, 0, 0, 0,
        0xF5, 0, 0, 0, 0, 0, 0, 0,
        0xFF, 0, 0, 0, 0, 0, 0, 0,
        0x3F, 0, 0, 0, 0, 0, 0, 0,
        0x00, 0x02, 0, 0, 0, 0, 0, 0});
    // clang-format on
    EXPECT_EQ(h.Encode(), expected);
    // A track is 63 * 512 = 32256 bytes and there are 245 * 255 = 62475 tracks, which makes
    // 2015193600 bytes of volume; the header adds 256.
    EXPECT_EQ(h.TrackBytes(), 32256u);
    EXPECT_EQ(h.TrackCount(), 62475u);
    EXPECT_EQ(h.VolumeBytes(), 2015193600u);
    EXPECT_EQ(h.VolumeBytes() + ImageHeader::kDataStart, 2015193856u);
}

TEST(ImageHeader, ReservedBytesStayZeroWhateverTheGeometry) {
    // All bits are set in every number, so a field written too wide or at a wrong offset would
    // leave 0xFF in a byte that must stay zero.
    DISK_GEOMETRY g{-1, static_cast<MEDIA_TYPE>(-1), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const Bytes b = ImageHeader::FromGeometry(g).Encode();
    for (std::size_t at : {12u, 13u, 14u, 15u}) EXPECT_EQ(b[at], 0) << at;
    for (std::size_t at = 34; at < 128; ++at) EXPECT_EQ(b[at], 0) << at;
    for (std::size_t at = 168; at < 256; ++at) EXPECT_EQ(b[at], 0) << at;
    // Bytes 11 and 33 are the terminators of the two texts.
    EXPECT_EQ(b[11], 0);
    EXPECT_EQ(b[33], 0);
}

struct WideningCase {
    const char* name;
    DISK_GEOMETRY geometry;
    std::array<uint8_t, 40> numbers;  // offsets 128 to 167 as they must be stored
};

void PrintTo(const WideningCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageHeaderWidening : public testing::TestWithParam<WideningCase> {};

// The media type is signed and the other 32-bit fields are not, which shows in the upper four
// bytes: -2 is stored as FE and seven FF, while 0x80000001 becomes 01 00 00 80 followed by four
// zeros.
TEST_P(ImageHeaderWidening, StoresLittleEndianAndDecodesBack) {
    const WideningCase& c = GetParam();
    const ImageHeader h = ImageHeader::FromGeometry(c.geometry);
    const Bytes encoded = h.Encode();
    EXPECT_EQ(encoded, HandMadeHeader(c.numbers));

    // The round trip is checked field by field, so a failure names the number that was lost.
    const ImageHeader back = ImageHeader::Decode(encoded.data(), encoded.size());
    EXPECT_EQ(back.mtype, h.mtype);
    EXPECT_EQ(back.cyl, h.cyl);
    EXPECT_EQ(back.trk, h.trk);
    EXPECT_EQ(back.sec, h.sec);
    EXPECT_EQ(back.byte, h.byte);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageHeaderWidening,
    testing::Values(
        WideningCase{"NegativeMediaTypeIsSignExtended",
                     {1, static_cast<MEDIA_TYPE>(-2), 1, 1, 1},
                     {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                      1, 0, 0, 0, 0, 0, 0, 0,
                      1, 0, 0, 0, 0, 0, 0, 0,
                      1, 0, 0, 0, 0, 0, 0, 0,
                      1, 0, 0, 0, 0, 0, 0, 0}},
        WideningCase{"HighBitFieldsAreZeroExtended",
                     {0x0102030405060708, FixedMedia, 0x80000001, 0xFFFFFFFF, 0x89ABCDEF},
                     {0x0C, 0, 0, 0, 0, 0, 0, 0,
                      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                      0x01, 0, 0, 0x80, 0, 0, 0, 0,
                      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,
                      0xEF, 0xCD, 0xAB, 0x89, 0, 0, 0, 0}},
        WideningCase{"FloppyGeometry",
                     {80, F3_1Pt44_512, 2, 18, 512},
                     {0x02, 0, 0, 0, 0, 0, 0, 0,
                      80, 0, 0, 0, 0, 0, 0, 0,
                      2, 0, 0, 0, 0, 0, 0, 0,
                      18, 0, 0, 0, 0, 0, 0, 0,
                      0x00, 0x02, 0, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<WideningCase>& info) { return info.param.name; });
// clang-format on

TEST(ImageHeader, ShortInputReadsMissingBytesAsZero) {
    Bytes full = ImageHeader::FromGeometry({245, RemovableMedia, 255, 63, 512}).Encode();

    // 100 bytes end before the numbers begin at 128, so the geometry reads as zero and so does the
    // volume size.
    const ImageHeader hundred = ImageHeader::Decode(full.data(), 100);
    EXPECT_EQ(hundred.cyl, 0);
    EXPECT_EQ(hundred.trk, 0u);
    EXPECT_EQ(hundred.sec, 0u);
    EXPECT_EQ(hundred.byte, 0u);
    EXPECT_EQ(hundred.VolumeBytes(), 0u);

    // Cut inside the cylinder field: its first two bytes arrive, the rest is zero.
    full[137] = 0x01;
    // 138 bytes reach up to offset 137. The media type at 128 is complete, and of the cylinders F5
    // and 01 arrive, which read little-endian as 0x01F5.
    const ImageHeader cut = ImageHeader::Decode(full.data(), 138);
    EXPECT_EQ(cut.mtype, RemovableMedia);
    EXPECT_EQ(cut.cyl, 0x1F5);
    EXPECT_EQ(cut.trk, 0u);

    // With a length of 0 a null pointer is valid input, and the result has no tracks.
    const ImageHeader none = ImageHeader::Decode(nullptr, 0);
    EXPECT_EQ(none.TrackCount(), 0u);
}

TEST(ImageHeader, AnyBytesAreAcceptedAsTheyStand) {
    Bytes text{};
    // The alphabet repeats through the whole header, so the signature is wrong as well; Decode
    // must take the numbers regardless and leave the judgement to its caller.
    for (std::size_t k = 0; k < text.size(); ++k) text[k] = static_cast<uint8_t>('a' + k % 26);
    const ImageHeader h = ImageHeader::Decode(text.data(), text.size());
    // Offset 136 is 136 % 26 = 6 -> 'g', then 'h', ... little-endian.
    EXPECT_EQ(static_cast<uint64_t>(h.cyl), 0x6E6D6C6B6A696867u);
    // The product exceeds 64 bits and wraps, and the expected value is computed with the same
    // unsigned wrap.
    EXPECT_EQ(h.TrackCount(), static_cast<uint64_t>(h.cyl) * h.trk);
}

TEST(ImageHeader, ZeroCylindersLeaveTheHeaderAlone) {
    const ImageHeader h = ImageHeader::FromGeometry({0, RemovableMedia, 255, 63, 512});
    EXPECT_EQ(h.TrackCount(), 0u);
    // A copy sized by this sum writes 256 + 0 * 32256 bytes, the header and nothing else.
    EXPECT_EQ(ImageHeader::kDataStart + h.TrackCount() * h.TrackBytes(), 256u);
    const auto bytes = h.Encode();
    EXPECT_EQ(ImageHeader::Decode(bytes.data(), bytes.size()).TrackCount(), 0u);
}

TEST(ImageHeader, TrackBytesIsTheLow32BitsOfTheProduct) {
    ImageHeader h;
    h.sec = 0x10000;
    h.byte = 0x10001;
    // 0x10000 * 0x10001 is 0x100010000; without the bit above the low 32 it leaves 0x10000.
    EXPECT_EQ(h.TrackBytes(), 0x10000u);
    h.cyl = 0;
    h.trk = 255;
    EXPECT_EQ(h.TrackCount(), 0u);
    EXPECT_EQ(h.VolumeBytes(), 0u);
}

}  // namespace
