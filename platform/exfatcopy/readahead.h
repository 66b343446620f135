#pragma once

#include <cstdint>
#include <vector>

#include "platform/exfat/entryset.h"
#include "platform/exfat/layout.h"

namespace platform::exfat {

struct ByteRange {
    uint64_t offset = 0;
    uint64_t length = 0;
};

// The bytes a folder's contiguous files of 1 MiB and more will be read from,
// in listing order, neighbours joined, at most `budget` bytes: asked of the
// device ahead, they arrive in a few large reads while the walk goes on.
std::vector<ByteRange> FolderReadAhead(const std::vector<Item>& items, const Layout& layout,
                                       uint64_t budget);

}  // namespace platform::exfat
