// Mounts the input as an exFAT volume, walks its whole tree as the file backup
// does, reads every file, then deletes the root's files, writes a label and
// a serial, and walks again. Most inputs have their boot and set checksums
// made to hold first, so that the fuzzer reaches past them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/blocksource.h"
#include "platform/exfat/volume.h"
#include "platform/exfatcopy/filecopy.h"
#include "platform/exfatwrite/deletion.h"
#include "platform/exfatwrite/label.h"
#include "platform/fatdir/names.h"

namespace {

namespace ex = platform::exfat;

constexpr int kMaxFolders = 256;

void FixBootChecksum(std::vector<uint8_t>& bytes) {
    if (bytes.size() < 512) return;
    const uint32_t shift = bytes[offsetof(ex::BootSector, bytesPerSectorShift)];
    if (shift < 9 || shift > 12) return;
    const size_t sector = size_t{1} << shift;
    if (bytes.size() < sector * ex::kBootRegionSectors) return;
    const uint32_t sum = ex::BootChecksum(bytes.data(), static_cast<uint32_t>(sector));
    for (size_t i = 0; i < sector; i += 4) {
        ex::Store32(bytes.data() + ex::kChecksummedSectors * sector + i, sum);
    }
}

void FixSetChecksums(std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at + ex::kEntrySize <= bytes.size(); at += ex::kEntrySize) {
        if (bytes[at] != ex::kTypeFile) continue;
        const size_t entries = size_t{bytes[at + 1]} + 1;
        if (at + entries * ex::kEntrySize > bytes.size()) continue;
        ex::Store16(bytes.data() + at + 2, ex::SetChecksum(bytes.data() + at, entries));
    }
}

void ReadEveryFile(ex::Volume& volume, const ex::Listing& listing) {
    std::vector<uint8_t> buffer(64 * 1024);
    for (const auto& item : listing.items) {
        if (!item.safe || item.isDirectory()) continue;
        auto read = ex::ForEachDataRange(
            volume, item, item.validLength, [&](uint64_t offset, uint64_t len) {
                return platform::ReadRange(volume.source(), offset, len, buffer,
                                           [](const uint8_t*, size_t) { return true; });
            });
        if (read && read->bytes > item.data.dataLength) __builtin_trap();
    }
}

void Walk(ex::Volume& volume, std::vector<std::string>& path, int& folders) {
    if (++folders > kMaxFolders) return;
    auto dir = volume.OpenFolder(path);
    if (!dir) return;
    auto listing = volume.ReadDirectory(*dir);
    if (!listing) return;
    ReadEveryFile(volume, *listing);
    for (const auto& item : listing->items) {
        if (!item.safe) continue;
        // Nothing reported may ever be able to leave its folder on the host.
        if (!platform::fat::IsSafeName(item.name)) __builtin_trap();
        if (item.isDirectory()) {
            path.push_back(item.name);
            Walk(volume, path, folders);
            path.pop_back();
        }
    }
}

void WriteSome(ex::Volume& volume) {
    auto root = volume.ReadDirectory(volume.Root());
    if (root) {
        for (const auto& item : root->items) {
            if (item.safe) std::ignore = ex::DeleteItem(volume, root->image, item);
        }
    }
    std::ignore = volume.Flush();
    auto label = ex::EncodeLabel("ふぁず");
    if (label) std::ignore = ex::WriteLabel(volume, *label);
    std::ignore = ex::WriteSerial(volume.device(), volume.layout(), 0x12345678);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    // One input in four keeps its checksums as they are.
    if (size == 0 || (data[size - 1] & 3) != 0) {
        FixBootChecksum(bytes);
        FixSetChecksums(bytes);
    }
    platform::MemorySource source(std::move(bytes));
    auto volume = ex::Volume::Mount(source);
    if (!volume) return 0;
    std::vector<std::string> path;
    int folders = 0;
    Walk(**volume, path, folders);
    WriteSome(**volume);
    folders = 0;
    Walk(**volume, path, folders);
    return 0;
}
