/*
 * Reads and patches a FAT12/16 image at byte offsets worked out from its boot sector. The
 * constructor derives the layout once; Find turns a folder and a name into the image offset of a
 * 32-byte directory entry, and the entry getters and setters take that offset. Read and Write open
 * the image anew on each call and throw when they fail, so no file stays open between edits.
 */
#include "tests/support/rawfat.h"

#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace {

uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    // Goes from the highest byte down: the bytes 00 02 give 0x0200, 512. The cast keeps bytes
    // above 0x7F from being sign-extended.
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
    return v;
}

std::string LeBytes(uint32_t v, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
    return out;
}

// "A.TXT" as the 11 bytes of a short entry.
std::string Packed(const std::string& name83) {
    const size_t dot = name83.find('.');
    std::string base = name83.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name83.substr(dot + 1);
    // resize pads or cuts: "A.TXT" becomes "A", seven spaces and "TXT". Case is kept, so names
    // must be given as they are stored.
    base.resize(8, ' ');
    ext.resize(3, ' ');
    return base + ext;
}

}  // namespace

RawFat::RawFat(std::string image) : m_image(std::move(image)) {
    const std::string boot = Read(0, 512);
    const uint64_t sector = Le(boot, 11, 2);
    const uint64_t fats = static_cast<uint8_t>(boot[16]);
    // The root follows the reserved sectors and the FATs: 1 reserved sector and 2 FATs of 32
    // sectors, at 512 bytes each, give (1 + 64) * 512 = 33280.
    m_rootOffset = (Le(boot, 14, 2) + fats * Le(boot, 22, 2)) * sector;
    m_rootBytes = uint64_t{Le(boot, 17, 2)} * 32;
    m_dataOffset = m_rootOffset + m_rootBytes;
    m_clusterBytes = static_cast<uint8_t>(boot[13]) * sector;
    // The 16-bit count is 0 when the volume has too many sectors for it; the 32-bit field then
    // holds the number.
    const uint64_t sectors = Le(boot, 19, 2) != 0 ? Le(boot, 19, 2) : Le(boot, 32, 4);
    m_volumeBytes = sectors * sector;
}

uint64_t RawFat::FolderOffset(uint32_t folder) const {
    // Cluster numbers start at 2, so cluster 2 lies right at m_dataOffset; `folder` must be 0 or
    // at least 2.
    return folder == 0 ? m_rootOffset : m_dataOffset + (folder - 2) * m_clusterBytes;
}

uint64_t RawFat::Find(uint32_t folder, const std::string& name83) const {
    const uint64_t at = FolderOffset(folder);
    const std::string slots = Read(at, folder == 0 ? m_rootBytes : m_clusterBytes);
    const std::string wanted = Packed(name83);
    for (size_t k = 0; k + 32 <= slots.size(); k += 32) {
        // A first byte of 0 marks the end of the entries in use.
        if (slots[k] == 0) break;
        // Attribute bits 0x0F mark a piece of a long name, whose bytes are no short name.
        if (slots.compare(k, 11, wanted) == 0 && (slots[k + 11] & 0x0F) != 0x0F) return at + k;
    }
    // 0 cannot be an entry's offset, since the boot sector lies there.
    return 0;
}

uint32_t RawFat::FirstCluster(uint64_t entry) const {
    return Le(Read(entry, 32), 26, 2);
}

void RawFat::SetFirstCluster(uint64_t entry, uint32_t cluster) const {
    Write(entry + 26, LeBytes(cluster, 2));
}

void RawFat::SetName(uint64_t entry, const std::string& name83) const {
    Write(entry, Packed(name83));
}

void RawFat::SetSize(uint64_t entry, uint32_t size) const {
    Write(entry + 28, LeBytes(size, 4));
}

void RawFat::SetLabel(const std::string& raw11) const {
    std::string name = raw11;
    name.resize(11, ' ');
    Write(43, name);
    const std::string slots = Read(m_rootOffset, m_rootBytes);
    for (size_t k = 0; k + 32 <= slots.size() && slots[k] != 0; k += 32) {
        // Only the label bit may be set among the low four, which leaves long-name pieces alone.
        if ((slots[k + 11] & 0x0F) == 0x08) Write(m_rootOffset + k, name);
    }
}

std::string RawFat::Read(uint64_t offset, size_t len) const {
    std::ifstream in(m_image, std::ios::binary);
    std::string out(len, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(out.data(), static_cast<std::streamsize>(len))) {
        throw std::runtime_error("cannot read " + m_image);
    }
    return out;
}

void RawFat::Write(uint64_t offset, const std::string& bytes) const {
    std::fstream io(m_image, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(offset));
    if (!io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("cannot write " + m_image);
    }
}

}  // namespace testsupport
