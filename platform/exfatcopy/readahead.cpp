#include "platform/exfatcopy/readahead.h"

#include <algorithm>

namespace platform::exfat {
namespace {

// Gaps up to this are read along rather than splitting a range.
constexpr uint64_t kJoinGap = uint64_t{256} * 1024;
// Smaller files are left to the kernel's own read-ahead: asked for ahead, a
// folder of them held the walk in the advice call and cost more than it saved.
constexpr uint64_t kLeastAhead = uint64_t{1} << 20;

}  // namespace

std::vector<ByteRange> FolderReadAhead(const std::vector<Item>& items, const Layout& layout,
                                       uint64_t budget) {
    std::vector<ByteRange> out;
    for (const Item& item : items) {
        if (budget == 0) break;
        if (item.isDirectory() || !item.data.noFatChain || item.validLength < kLeastAhead ||
            !layout.IsCluster(item.data.firstCluster)) {
            continue;
        }
        const uint64_t start = layout.ClusterOffset(item.data.firstCluster);
        const uint64_t length = std::min(item.validLength, budget);
        if (length == 0) continue;
        budget -= length;
        if (!out.empty() && start >= out.back().offset + out.back().length &&
            start - (out.back().offset + out.back().length) <= kJoinGap) {
            out.back().length = start + length - out.back().offset;
        } else {
            out.push_back(ByteRange{start, length});
        }
    }
    return out;
}

}  // namespace platform::exfat
