// Mounts the input as a FAT volume, walks its whole tree as the file backup
// does, reads every file, then deletes the root's files and writes a label.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/blocksource.h"
#include "platform/fatcopy/filereader.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/fatdir/names.h"
#include "platform/fatwrite/deletion.h"
#include "platform/fatwrite/label.h"

namespace {

using platform::fat::FatVolume;

// Keeps one input's walk short however the tree is cross-linked.
constexpr int kMaxFolders = 256;

void ReadEveryFile(FatVolume& volume, const platform::fat::DirListing& listing) {
    for (const auto& item : listing.items) {
        if (!item.safe || item.dot || item.isDirectory()) continue;
        uint64_t total = 0;
        auto read = platform::fat::ReadFileData(volume, item, [&total](const uint8_t*, size_t len) {
            total += len;
            return true;
        });
        if (read && read->bytes > item.size) __builtin_trap();
    }
}

void Walk(FatVolume& volume, std::vector<std::string>& path, int& folders) {
    if (++folders > kMaxFolders) return;
    auto dir = volume.OpenFolder(path);
    if (!dir) return;
    auto listing = volume.ReadDirectory(*dir);
    if (!listing) return;
    ReadEveryFile(volume, *listing);
    for (const auto& item : listing->items) {
        if (!item.safe || item.dot) continue;
        // Nothing reported may ever be able to leave its folder on the host.
        if (!platform::fat::IsSafeName(item.name)) __builtin_trap();
        if (item.isDirectory()) {
            path.push_back(item.name);
            Walk(volume, path, folders);
            path.pop_back();
        }
    }
}

void WriteSome(FatVolume& volume) {
    auto root = volume.ReadDirectory(volume.Root());
    if (root) {
        for (size_t i = 0; i < root->items.size(); ++i) {
            if (root->items[i].safe && !root->items[i].dot) {
                std::ignore = platform::fat::DeleteItem(volume, root->image, root->items[i]);
            }
        }
    }
    auto label = platform::fat::EncodeLabel("FUZZ");
    if (label) std::ignore = platform::fat::WriteLabel(volume, *label);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::MemorySource source(std::vector<uint8_t>(data, data + size));
    auto volume = FatVolume::Mount(source);
    if (!volume) return 0;
    std::vector<std::string> path;
    int folders = 0;
    Walk(**volume, path, folders);
    WriteSome(**volume);
    folders = 0;
    Walk(**volume, path, folders);
    return 0;
}
