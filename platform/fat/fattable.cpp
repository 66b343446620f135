/*
 * Reads and changes FAT entries through eight cached windows of 16 KiB. Get and Set turn a cluster
 * number into a byte offset with the width's FatOps and reach the bytes through WindowFor, which
 * loads and evicts windows. Set alters only the cache: a change reaches the device when its window
 * is evicted or Flush is called. A window pointer is good only until the next WindowFor call,
 * which may reuse the slot.
 */
#include "platform/fat/fattable.h"

#include "platform/fat/chainwalk.h"

#include <algorithm>

namespace platform::fat {

FatTable::FatTable(BlockSource& source, const Layout& layout)
    : m_source(source), m_layout(layout), m_ops(OpsFor(layout.type)) {}

Result<FatTable::Window*, FileError> FatTable::WindowFor(uint64_t offset) {
    if (offset >= m_layout.fatBytes) return FileError::Damaged;
    uint64_t start = offset - offset % kWindowBytes;
    Window* victim = &m_windows[0];
    for (Window& w : m_windows) {
        if (w.start == start) {
            w.lastUse = ++m_clock;
            return &w;
        }
        // The least recently used window gives way. Unused ones still have lastUse 0 and so go
        // first.
        if (w.lastUse < victim->lastUse) victim = &w;
    }
    // Changes must be written out before the bytes are replaced; if that fails, the window keeps
    // them.
    ZLV_TRY(FlushWindow(*victim));
    size_t len = static_cast<size_t>(std::min<uint64_t>(kWindowBytes, m_layout.fatBytes - start));
    victim->bytes.resize(len);
    // Matches no offset until the read succeeds, so a failed read cannot leave wrong bytes to be
    // found under the old start.
    victim->start = UINT64_MAX;
    ZLV_TRY(ReadFully(m_source, m_layout.fatOffset + start, victim->bytes.data(), len));
    victim->start = start;
    victim->lastUse = ++m_clock;
    return victim;
}

Result<void, FileError> FatTable::FlushWindow(Window& w) {
    if (w.dirtyLo >= w.dirtyHi) return {};
    // Every copy gets the same bytes, so the FATs stay mirrors of each other.
    for (uint32_t copy = 0; copy < m_layout.fatCount; ++copy) {
        uint64_t at = m_layout.fatOffset + copy * m_layout.fatBytes + w.start + w.dirtyLo;
        ZLV_TRY(WriteFully(m_source, at, w.bytes.data() + w.dirtyLo, w.dirtyHi - w.dirtyLo));
    }
    // Cleared only after the last copy: a failed write leaves the range dirty, and the next flush
    // writes every copy again.
    w.dirtyLo = SIZE_MAX;
    w.dirtyHi = 0;
    return {};
}

Result<void, FileError> FatTable::Flush() {
    for (Window& w : m_windows) {
        ZLV_TRY(FlushWindow(w));
    }
    return {};
}

Result<uint32_t, FileError> FatTable::LoadRaw(uint64_t offset, uint32_t width) {
    uint32_t raw = 0;
    // Byte by byte: a FAT12 entry may straddle two windows.
    for (uint32_t i = 0; i < width; ++i) {
        // Looked up for each byte: the FAT12 entry of cluster 10922 has its bytes at 16383 and
        // 16384, the end of one window and the start of the next.
        auto w = ZLV_TRY(WindowFor(offset + i));
        uint64_t at = offset + i - w->start;
        raw |= static_cast<uint32_t>(w->bytes[at]) << (8 * i);
    }
    return raw;
}

Result<void, FileError> FatTable::StoreRaw(uint64_t offset, uint32_t width, uint32_t raw) {
    for (uint32_t i = 0; i < width; ++i) {
        auto w = ZLV_TRY(WindowFor(offset + i));
        Window& win = *w;
        size_t at = static_cast<size_t>(offset + i - win.start);
        win.bytes[at] = static_cast<uint8_t>(raw >> (8 * i));
        win.dirtyLo = std::min(win.dirtyLo, at);
        win.dirtyHi = std::max(win.dirtyHi, at + 1);
    }
    return {};
}

Result<uint32_t, FileError> FatTable::Get(uint32_t cluster) {
    uint64_t offset = m_ops.entryOffset(cluster);
    auto raw = ZLV_TRY(LoadRaw(offset, m_ops.width));
    return m_ops.decode(raw, cluster);
}

Result<void, FileError> FatTable::Set(uint32_t cluster, uint32_t value) {
    if (!m_layout.IsCluster(cluster)) return FileError::Damaged;
    uint64_t offset = m_ops.entryOffset(cluster);
    auto raw = ZLV_TRY(LoadRaw(offset, m_ops.width));
    return StoreRaw(offset, m_ops.width, m_ops.encode(raw, cluster, value));
}

ChainEnd FatTable::Classify(uint32_t next) const {
    if (next >= m_ops.endOfChainMin) return ChainEnd::End;
    if (next == 0) return ChainEnd::Free;
    if (next == m_ops.bad) return ChainEnd::Bad;
    // Limit here means that next is a usable link, so a walk cut off at it still counts as intact.
    return m_layout.IsCluster(next) ? ChainEnd::Limit : ChainEnd::OutOfRange;
}

Result<Chain, FileError> FatTable::Walk(uint32_t start, uint64_t limit) {
    return WalkChain(start, limit, m_layout.clusterCount,
                     [this](uint32_t c) -> Result<std::pair<uint32_t, ChainEnd>, FileError> {
                         auto next = ZLV_TRY(Get(c));
                         return std::pair(next, Classify(next));
                     });
}

Result<uint32_t, FileError> FatTable::FindFree(uint32_t from) {
    uint32_t count = m_layout.clusterCount;
    uint32_t first = m_layout.IsCluster(from) ? from - 2 : 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Works on indexes from 0, as clusters start at 2. With 100 clusters and from = 101, first
        // is 99: cluster 101 is tried, then 2.
        uint32_t c = 2 + (first + i) % count;
        auto v = ZLV_TRY(Get(c));
        if (v == 0) return c;
    }
    return uint32_t{0};
}

}  // namespace platform::fat
