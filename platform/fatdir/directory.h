#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fat/dirimage.h"
#include "platform/fat/layout.h"
#include "platform/fatdir/shortname.h"

namespace platform::fat {

// One file or folder of a directory.
struct DirItem {
    std::string name;       // UTF-8: the long name, else the short one
    std::string shortName;  // UTF-8
    bool dot = false;       // the "." or ".." entry
    bool safe = false;      // the name may be reported and used on the host
    uint8_t attributes = 0;
    uint32_t firstCluster = 0;
    uint32_t size = 0;
    uint16_t writeDate = 0;
    uint16_t writeTime = 0;
    size_t firstSlot = 0;  // its long-name entries, then the short entry
    size_t shortSlot = 0;

    bool isDirectory() const { return attributes & kDirectory; }
};

struct VolumeLabelEntry {
    size_t slot = 0;
    RawName name{};
};

struct DirListing {
    DirImage image;
    std::vector<DirItem> items;
    std::optional<VolumeLabelEntry> label;  // the first label entry
    std::optional<size_t> freeSlot;         // the first slot free for a new entry
};

// Decodes every slot up to the end mark. Label entries are kept apart, deleted
// entries and long-name pieces that belong to nothing are passed over.
DirListing ParseDirectory(DirImage image, FatType type, Cp932Decoder& decode);

}  // namespace platform::fat
