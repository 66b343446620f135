/*
 * Makes an exFAT image with mkfs.exfat and reads its layout from the boot sector, so that tests
 * can find and alter single bytes of it. The constructor derives the offsets; FileEntry and
 * ClusterOffset turn names and cluster numbers into image offsets, Patch writes there, and
 * FixSetChecksum makes a patched set consistent again. Bytes and Patch open the image anew on each
 * call, so the file itself is the state they share. Fill writes through a real mount, whose
 * destructor waits for the file system's process before the image is used again.
 */
#include "tests/exfat/exfatcard.h"

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace exfattest {

using testsupport::Quote;
using testsupport::Run;
using testsupport::RunChecked;

// Lowest byte first: the bytes 34 12 with width 2 give 0x1234. The width may be 4 at most, as the
// result has 32 bits, and at() throws when the range leaves the string.
uint32_t Le(const std::string& bytes, size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
        // Without the cast to uint8_t a byte of 0x80 or more could be sign-extended and fill the
        // higher bits with ones.
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + i))) << (8 * i);
    }
    return v;
}

// The reverse of Le: LeBytes(0x0102, 4) gives 02 01 00 00. Bits above the width are dropped.
std::string LeBytes(uint64_t v, int width) {
    std::string out;
    for (int i = 0; i < width; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
}

std::string UnavailableReason() {
    if (std::string why = testsupport::LoopUnavailableReason(); !why.empty()) return why;
    if (access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing";
    for (const char* tool : {"mkfs.exfat", "fsck.exfat", "mount.exfat-fuse"}) {
        if (!testsupport::HaveCommand(tool)) return std::string(tool) + " is not installed";
    }
    return "";
}

// Members are initialised in their declared order, so m_own must stay declared before m_folder,
// and m_folder before m_image.
ExfatCard::ExfatCard(uint64_t sizeMiB, uint32_t clusterKiB, const std::string& label,
                     const std::string& folder)
    : m_folder(folder.empty() ? m_own.path() : folder), m_image(m_folder + "/card.img") {
    if (folder.empty()) m_cd = std::make_unique<testsupport::ScopedChdir>(m_folder);
    RunChecked("truncate -s " + std::to_string(sizeMiB) + "M " + Quote(m_image));
    RunChecked("mkfs.exfat -c " + std::to_string(clusterKiB) + "K " +
               (label.empty() ? "" : "-L " + Quote(label) + " ") + Quote(m_image) + " >/dev/null");
    if (folder.empty()) testsupport::LinkDrive(m_folder, 'E', m_image);
    // The shifts at 108 and 109 are powers of two: 9 and 3 mean sectors of 512 bytes and clusters
    // of 512 << 3 = 4096. The FAT and heap positions at 80 and 88 count sectors, so the sector
    // size must be known first.
    const std::string boot = Bytes(0, 512);
    const uint32_t sector = 1u << static_cast<uint8_t>(boot[108]);
    m_fatOffset = uint64_t{Le(boot, 80, 4)} * sector;
    m_heapOffset = uint64_t{Le(boot, 88, 4)} * sector;
    m_rootCluster = Le(boot, 96, 4);
    m_clusterBytes = sector << static_cast<uint8_t>(boot[109]);
}

ExfatCard::~ExfatCard() = default;

ExfatCard::Mount::Mount(const std::string& image, const std::string& folder)
    : m_loop(std::make_unique<testsupport::LoopDevice>(image)), m_folder(folder) {
    std::filesystem::create_directories(m_folder);
    RunChecked("mount.exfat-fuse " + Quote(m_loop->path()) + " " + Quote(m_folder) +
               " >/dev/null 2>&1");
}

// The body runs before m_loop is destroyed, so the loop device is still there while the file
// system is unmounted and its process ends.
ExfatCard::Mount::~Mount() {
    // A busy mount refuses the plain call; the lazy one detaches it from the folder at once.
    if (umount(m_folder.c_str()) != 0) umount2(m_folder.c_str(), MNT_DETACH);
    // Its process writes back on its way out: the image is judged once it ended.
    for (int tries = 0; tries < 100; ++tries) {
        // pgrep returns nonzero once no command line matches. The folder at the end of the pattern
        // keeps other mounts from matching. The wait is bounded: 100 tries of 50 ms, about 5
        // seconds.
        if (Run("pgrep -f -- " + Quote("exfat-fuse.* " + m_folder + "$")).status != 0) break;
        usleep(50000);
    }
}

void ExfatCard::Fill(const std::string& script) {
    Mount mount(*this);
    RunChecked("M=" + Quote(mount.folder()) + "; set -e; " + script);
}

bool ExfatCard::FsckClean(std::string* output) const {
    auto r = Run("fsck.exfat -n " + Quote(m_image));
    if (output) *output = r.output;
    return r.status == 0;
}

// The result has len bytes in every case; those that could not be read stay zero.
std::string ExfatCard::Bytes(uint64_t offset, size_t len) const {
    std::ifstream in(m_image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string out(len, '\0');
    in.read(out.data(), static_cast<std::streamsize>(len));
    return out;
}

void ExfatCard::Patch(uint64_t offset, const std::string& bytes) const {
    // Opening for both reading and writing keeps the rest of the image; for writing alone it would
    // be cut to nothing.
    std::fstream f(m_image, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Cluster numbers start at 2, which lies right at the heap's start. With clusters of 4096 bytes,
// cluster 5 is 3 * 4096 = 12288 bytes further. A number below 2 would wrap around.
uint64_t ExfatCard::ClusterOffset(uint32_t cluster) const {
    return m_heapOffset + uint64_t{cluster - 2} * m_clusterBytes;
}

uint64_t ExfatCard::FileEntry(const std::string& name) const {
    // The name as its first name entry holds it, found anywhere in the heap.
    std::string units;
    // One name entry holds 15 UTF-16 units, so longer names are matched by their first 15
    // characters, and a name that begins another one matches that too. The first hit in the heap
    // wins.
    for (char c : name.substr(0, 15)) units += std::string{c, '\0'};
    const std::string all = Bytes(
        m_heapOffset, static_cast<size_t>(std::filesystem::file_size(m_image) - m_heapOffset));
    for (size_t at = all.find(units); at != std::string::npos; at = all.find(units, at + 1)) {
        // Names start 2 bytes into a 32-byte entry of type 0xC1. The file entry, type 0x85, stands
        // two entries before it: 64 + 2 = 66 bytes back. Hits in file data or stale entries are
        // passed over this way.
        if (at % 32 == 2 && static_cast<uint8_t>(all[at - 2]) == 0xC1 &&
            static_cast<uint8_t>(all[at - 66]) == 0x85) {
            return m_heapOffset + at - 66;
        }
    }
    throw std::runtime_error("no entry set named " + name);
}

void ExfatCard::FixSetChecksum(uint64_t fileEntry) const {
    // Byte 1 counts the entries after the first: a 2 there means 3 entries, 96 bytes.
    const size_t entries = static_cast<uint8_t>(Bytes(fileEntry + 1, 1)[0]) + 1;
    const std::string set = Bytes(fileEntry, entries * 32);
    uint16_t sum = 0;
    for (size_t i = 0; i < set.size(); ++i) {
        // These two bytes hold the checksum itself.
        if (i == 2 || i == 3) continue;
        // Rotates the sum right by one bit, then adds the byte: 0x0003 turns into 0x8001, and a
        // byte of 0x10 makes it 0x8011.
        sum = static_cast<uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) +
                                    static_cast<uint8_t>(set[i]));
    }
    Patch(fileEntry + 2, LeBytes(sum, 2));
}

}  // namespace exfattest
