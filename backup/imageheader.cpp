/*
 * Turns a drive's geometry into the 256-byte image header and back, and works out sizes from it.
 * FromGeometry feeds Encode when a backup is written; a recovery goes through Decode, whose fields
 * are unchecked until DataBytes accepts them. TrackBytes, TrackCount and VolumeBytes do no
 * checking of their own, so for a decoded header DataBytes has to come first. ImageBootSerial
 * stands apart and looks past the header into the volume's own boot sector.
 */
#include "backup/imageheader.h"

#include <cstring>

#include "platform/fat/layout.h"
#include "platform/host/hostreader.h"

namespace {

// Where each piece of the header lives; nothing else names these offsets.
constexpr char kMagic[] = "ZVL12V1.0.0";
constexpr char kDataStartText[] = "data start@0x0100";
constexpr std::size_t kMagicAt = 0;
constexpr std::size_t kDataStartTextAt = 16;
constexpr std::size_t kMediaTypeAt = 128;
constexpr std::size_t kCylindersAt = 136;
constexpr std::size_t kTracksAt = 144;
constexpr std::size_t kSectorsAt = 152;
constexpr std::size_t kBytesAt = 160;

// Written byte by byte, low byte first, so the file does not depend on the host's byte order: 512
// becomes 00 02 and six zeros.
void StoreLe64(uint8_t* at, uint64_t value) {
    for (int k = 0; k < 8; ++k) at[k] = static_cast<uint8_t>(value >> (8 * k));
}

uint64_t LoadLe64(const uint8_t* at) {
    uint64_t value = 0;
    for (int k = 7; k >= 0; --k) value = (value << 8) | at[k];
    return value;
}

}  // namespace

ImageHeader ImageHeader::FromGeometry(const DISK_GEOMETRY& g) {
    ImageHeader h;
    h.mtype = static_cast<int32_t>(g.MediaType);
    h.cyl = g.Cylinders;
    h.trk = g.TracksPerCylinder;
    h.sec = g.SectorsPerTrack;
    h.byte = g.BytesPerSector;
    return h;
}

std::array<uint8_t, ImageHeader::kSize> ImageHeader::Encode() const {
    std::array<uint8_t, kSize> out{};
    // sizeof counts the closing zero: 12 bytes here, ending before offset 16 where the next text
    // starts.
    std::memcpy(out.data() + kMagicAt, kMagic, sizeof kMagic);
    std::memcpy(out.data() + kDataStartTextAt, kDataStartText, sizeof kDataStartText);
    StoreLe64(out.data() + kMediaTypeAt, static_cast<uint64_t>(mtype));
    StoreLe64(out.data() + kCylindersAt, static_cast<uint64_t>(cyl));
    StoreLe64(out.data() + kTracksAt, trk);
    StoreLe64(out.data() + kSectorsAt, sec);
    StoreLe64(out.data() + kBytesAt, byte);
    return out;
}

ImageHeader ImageHeader::Decode(const uint8_t* bytes, std::size_t length) {
    std::array<uint8_t, kSize> raw{};
    if (bytes != nullptr) std::memcpy(raw.data(), bytes, length < kSize ? length : kSize);
    ImageHeader h;
    h.mtype = static_cast<int64_t>(LoadLe64(raw.data() + kMediaTypeAt));
    h.cyl = static_cast<int64_t>(LoadLe64(raw.data() + kCylindersAt));
    h.trk = LoadLe64(raw.data() + kTracksAt);
    h.sec = LoadLe64(raw.data() + kSectorsAt);
    h.byte = LoadLe64(raw.data() + kBytesAt);
    return h;
}

std::optional<uint64_t> ImageHeader::DataBytes() const {
    if (cyl <= 0 || trk == 0 || sec == 0 || byte == 0) return std::nullopt;
    // The loop works with a 32-bit track: one that does not fit would wrap.
    if (sec > UINT32_MAX / byte) return std::nullopt;
    // With 1024 cylinders of 255 tracks and 63 sectors of 512 bytes, a track is 32256 bytes, and
    // 261120 tracks make 8422686720 bytes.
    const uint64_t track = sec * byte;
    const auto cylinders = static_cast<uint64_t>(cyl);
    // Dividing first keeps the test itself from wrapping; the zero check above keeps the divisors
    // nonzero.
    if (trk > UINT64_MAX / cylinders) return std::nullopt;
    const uint64_t count = cylinders * trk;
    if (count > UINT64_MAX / track) return std::nullopt;
    return count * track;
}

uint32_t ImageHeader::TrackBytes() const {
    return static_cast<uint32_t>(sec * byte);
}

uint64_t ImageHeader::TrackCount() const {
    return static_cast<uint64_t>(cyl) * trk;
}

uint64_t ImageHeader::VolumeBytes() const {
    return TrackCount() * sec * byte;
}

uint32_t ImageBootSerial(const std::string& image) {
    auto file = platform::HostReader::Open(image);
    if (!file) return 0;
    uint8_t head[ImageHeader::kSize + sizeof(platform::fat::BootSector)] = {};
    auto got = file->Read(head, sizeof head);
    // A file too short for both header and boot sector gives 0, as does a sector that does not
    // parse.
    if (!got || got.value() != sizeof head) return 0;
    platform::fat::BootSector boot;
    std::memcpy(&boot, head + ImageHeader::kDataStart, sizeof boot);
    auto layout = platform::fat::ParseBootSector(boot);
    if (!layout) return 0;
    const platform::fat::BootTail& tail = platform::fat::TailOf(boot, layout.value().type);
    return platform::fat::HasVolumeId(tail) ? platform::fat::Load32(tail.volumeId) : 0;
}
