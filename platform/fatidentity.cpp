/*
 * Finds a FAT volume's serial, label and file system name using only reads on an open descriptor.
 * The boot sector is parsed into a Bpb first, and its fields then locate the root directory: a
 * fixed area behind the FATs, or on FAT32 a cluster chain. FindLabel scans either kind for the
 * label entry. Reads go through WindowReader, which keeps them inside the volume's window.
 */
#include "platform/fatidentity.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/codepage.h"

namespace platform {
namespace {

// Boot sector and directory entry offsets used here.
constexpr size_t kBytesPerSector = 11, kSectorsPerCluster = 13, kReserved = 14, kFatCount = 16;
constexpr size_t kRootEntries = 17, kTotal16 = 19, kFatSize16 = 22, kTotal32 = 32;
constexpr size_t kFatSize32 = 36, kRootCluster = 44;
constexpr size_t kBootSig16 = 0x26, kVolId16 = 0x27, kBootSig32 = 0x42, kVolId32 = 0x43;
constexpr size_t kEntrySize = 32, kEntryAttr = 11, kNameLength = 11;
constexpr uint8_t kAttrVolumeId = 0x08, kAttrDirectory = 0x10, kAttrLongName = 0x0F;
constexpr uint8_t kEntryFree = 0xE5, kEntryEnd = 0x00, kKanjiE5 = 0x05;
constexpr uint32_t kFat32Mask = 0x0FFFFFFF;
// 65536 entries of 32 bytes make 2 MiB.
constexpr uint64_t kMaxDirBytes = 65536 * kEntrySize;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct Bpb {
    uint32_t bytesPerSector, sectorsPerCluster, reserved, fatCount, rootEntries;
    uint64_t totalSectors, fatSectors;
    bool fat32;
    uint32_t rootCluster;
    uint32_t serial;
};

// Reads at offsets relative to the window's start. It keeps a reference to the window, which must
// outlive it.
class WindowReader {
  public:
    WindowReader(int fd, const VolumeWindow& w) : m_fd(fd), m_w(w) {}
    // The size of `out` sets how much is read; a short read counts as failure, so callers never
    // parse a partly filled buffer.
    bool Read(uint64_t offset, std::vector<uint8_t>& out) const {
        // Subtracting instead of adding keeps a huge offset from wrapping round and passing the
        // test.
        if (offset > m_w.length || out.size() > m_w.length - offset) return false;
        ssize_t n = pread(m_fd, out.data(), out.size(), static_cast<off_t>(m_w.offset + offset));
        return n == static_cast<ssize_t>(out.size());
    }

  private:
    int m_fd;
    const VolumeWindow& m_w;
};

bool IsPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// Needs at least the first 71 bytes of the sector in `s`, as the FAT32 serial ends at offset 0x46.
// The checks on sector and cluster size also keep later divisors from being zero.
std::optional<Bpb> ParseBpb(const std::vector<uint8_t>& s) {
    Bpb b{};
    b.bytesPerSector = Le16(&s[kBytesPerSector]);
    b.sectorsPerCluster = s[kSectorsPerCluster];
    b.reserved = Le16(&s[kReserved]);
    b.fatCount = s[kFatCount];
    if (b.bytesPerSector < 512 || b.bytesPerSector > 4096 || !IsPowerOfTwo(b.bytesPerSector) ||
        !IsPowerOfTwo(b.sectorsPerCluster) || b.reserved == 0 || b.fatCount == 0)
        return std::nullopt;
    b.rootEntries = Le16(&s[kRootEntries]);
    uint16_t total16 = Le16(&s[kTotal16]);
    // The 16-bit count is zero when the volume uses the 32-bit field instead.
    b.totalSectors = total16 != 0 ? total16 : Le32(&s[kTotal32]);
    uint16_t fat16 = Le16(&s[kFatSize16]);
    // FAT32 leaves the 16-bit FAT size at zero, and this alone picks the offsets used below.
    b.fat32 = fat16 == 0;
    b.fatSectors = b.fat32 ? Le32(&s[kFatSize32]) : fat16;
    b.rootCluster = b.fat32 ? Le32(&s[kRootCluster]) : 0;
    // Without the extended boot signature the volume carries no serial.
    size_t sig = b.fat32 ? kBootSig32 : kBootSig16;
    bool extended = s[sig] == 0x29 || s[sig] == 0x28;
    b.serial = extended ? Le32(&s[b.fat32 ? kVolId32 : kVolId16]) : 0;
    return b;
}

// End means that no entries follow, so a cluster chain need not be read further; More means that
// the next cluster may still hold the label.
enum class Scan { Found, End, More };

// Looks through one run of directory entries for the volume label.
Scan FindLabel(const std::vector<uint8_t>& dir, std::string& label) {
    for (size_t at = 0; at + kEntrySize <= dir.size(); at += kEntrySize) {
        const uint8_t* e = &dir[at];
        if (e[0] == kEntryEnd) return Scan::End;
        uint8_t attr = e[kEntryAttr];
        // Long-name pieces carry the volume bit as well and must be skipped before the label test.
        // The mask ignores the top two attribute bits.
        if (e[0] == kEntryFree || (attr & 0x3F) == kAttrLongName) continue;
        if ((attr & (kAttrVolumeId | kAttrDirectory)) != kAttrVolumeId) continue;
        std::string raw(reinterpret_cast<const char*>(e), kNameLength);
        // A label that really begins with 0xE5 is stored with 0x05, because 0xE5 there marks a
        // deleted entry.
        if (static_cast<uint8_t>(raw[0]) == kKanjiE5) raw[0] = static_cast<char>(kEntryFree);
        // For a name of spaces only, npos + 1 wraps to 0 and the whole string is erased.
        raw.erase(raw.find_last_not_of(' ') + 1);
        label = Cp932ToUtf8(raw);
        return Scan::Found;
    }
    return Scan::More;
}

std::string FixedRootLabel(const WindowReader& r, const Bpb& b) {
    std::vector<uint8_t> dir(static_cast<size_t>(b.rootEntries) * kEntrySize);
    // The root follows the last FAT: 1 reserved sector and 2 FATs of 9 sectors, at 512 bytes each,
    // put it at 19 * 512 = 9728.
    uint64_t start = (b.reserved + b.fatCount * b.fatSectors) * b.bytesPerSector;
    std::string label;
    // The result of the scan is not needed: without a label entry, or when the read fails, the
    // label stays empty.
    if (!dir.empty() && r.Read(start, dir)) FindLabel(dir, label);
    return label;
}

std::string ClusterRootLabel(const WindowReader& r, const Bpb& b) {
    uint64_t firstData = b.reserved + b.fatCount * b.fatSectors;
    // The subtraction below is unsigned and would wrap if the FATs filled the volume or more.
    if (b.totalSectors <= firstData) return {};
    uint64_t clusters = (b.totalSectors - firstData) / b.sectorsPerCluster;
    std::vector<uint8_t> cluster(static_cast<size_t>(b.sectorsPerCluster) * b.bytesPerSector);
    std::vector<uint8_t> entry(4);
    // A directory holds at most 65536 entries; a longer chain loops.
    uint64_t most = std::min<uint64_t>(clusters, kMaxDirBytes / cluster.size() + 1);
    std::string label;
    uint32_t c = b.rootCluster;
    // Clusters are numbered from 2, so the highest is clusters + 1; a link outside that range,
    // such as 0 for a free cluster, ends the walk. With 32 KiB clusters the guard allows 2097152 /
    // 32768 + 1 = 65 rounds.
    for (uint64_t guard = 0; guard < most && c >= 2 && c < clusters + 2; ++guard) {
        uint64_t sector = firstData + static_cast<uint64_t>(c - 2) * b.sectorsPerCluster;
        if (!r.Read(sector * b.bytesPerSector, cluster) || FindLabel(cluster, label) != Scan::More)
            break;
        // Follows the chain in the first FAT, at 4 bytes per entry: the link of cluster 5 lies 20
        // bytes in.
        if (!r.Read(static_cast<uint64_t>(b.reserved) * b.bytesPerSector + c * 4ull, entry)) break;
        // The top four bits are reserved and not part of the cluster number.
        c = Le32(entry.data()) & kFat32Mask;
    }
    return label;
}

}  // namespace

// Gives nothing only when the boot sector cannot be read or parsed; trouble in the root directory
// still yields a description, with an empty label.
std::optional<VolumeDescription> ReadFatIdentity(int fd, const VolumeWindow& window) {
    WindowReader reader(fd, window);
    // The first 512 bytes hold all the fields used, even where sectors are larger.
    std::vector<uint8_t> boot(512);
    if (!reader.Read(0, boot)) return std::nullopt;
    std::optional<Bpb> bpb = ParseBpb(boot);
    if (!bpb) return std::nullopt;
    VolumeDescription d;
    d.serial = bpb->serial;
    d.fileSystem = bpb->fat32 ? "FAT32" : "FAT";
    d.label = bpb->fat32 ? ClusterRootLabel(reader, *bpb) : FixedRootLabel(reader, *bpb);
    return d;
}

}  // namespace platform
