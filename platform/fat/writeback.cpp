/*
 * Holds written sectors in a map ordered by sector number until they go to the inner source.
 * WriteAt merges bytes into sectors obtained from SectorFor, ReadAt lays held sectors over what
 * the device returns, and WriteOut drains the map through WriteTier and WriteRun. The map is
 * emptied only after both tiers are written. The first write-out error stays in m_failed and is
 * returned by later writes and flushes, while reads go on and still see the held bytes.
 */
#include "platform/fat/writeback.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::fat {
namespace {

// Adjacent held sectors go out in transfers of at most this much.
constexpr size_t kMaxTransfer = size_t{1} << 20;

}  // namespace

// The later members are computed from m_sectorBytes, so it must stay declared before them; its
// minimum of 1 keeps the divisions valid. The end of the FATs is rounded up to take in a partly
// used sector: with 512-byte sectors, FATs at 16384 and 8192 bytes in all, the range is 32 up to
// but not including 48.
WriteBack::WriteBack(BlockSource& inner, const Layout& layout, size_t limit)
    : m_inner(inner),
      m_sectorBytes(std::max<uint32_t>(layout.bytesPerSector, 1)),
      m_fatsFirst(layout.fatOffset / m_sectorBytes),
      m_fatsEnd((layout.fatOffset + layout.fatCount * layout.fatBytes + m_sectorBytes - 1) /
                m_sectorBytes),
      m_fsInfo(layout.fsInfoOffset != 0
                   ? std::optional<uint64_t>(layout.fsInfoOffset / m_sectorBytes)
                   : std::nullopt),
      m_limit(limit) {}

bool WriteBack::LaterTier(uint64_t sector) const {
    // An empty m_fsInfo compares unequal to every sector number, so a volume without FSInfo needs
    // no case of its own.
    return (sector >= m_fatsFirst && sector < m_fatsEnd) || sector == m_fsInfo;
}

// Walks the map and the sector numbers in step; the first gap shows as a key that differs from the
// number expected.
bool WriteBack::Held(uint64_t first, uint64_t last) const {
    auto it = m_held.find(first);
    for (uint64_t s = first; s <= last; ++s, ++it) {
        if (it == m_held.end() || it->first != s) return false;
    }
    return true;
}

Result<size_t, DeviceError> WriteBack::ReadAt(uint64_t offset, void* buf, size_t len) {
    // The zero length must leave here, since offset + len - 1 below would otherwise name the wrong
    // last sector.
    if (m_held.empty() || len == 0) return m_inner.ReadAt(offset, buf, len);
    if (offset >= size()) return size_t{0};
    len = static_cast<size_t>(std::min<uint64_t>(len, size() - offset));
    const uint64_t first = offset / m_sectorBytes, last = (offset + len - 1) / m_sectorBytes;
    size_t n = len;
    // When every sector touched is held, the device is not read at all. Otherwise n shrinks to
    // what the device gave, and the overlay is clipped to it.
    if (!Held(first, last)) {
        auto got = ZLV_TRY(m_inner.ReadAt(offset, buf, len));
        n = got;
    }
    auto* out = static_cast<uint8_t*>(buf);
    for (auto it = m_held.lower_bound(first); it != m_held.end() && it->first <= last; ++it) {
        // With 512-byte sectors, offset 700 and length 600, sector 1 supplies bytes 700 to 1023
        // (324 bytes to the start of the buffer) and sector 2 bytes 1024 to 1299 (276 bytes after
        // them).
        const uint64_t start = std::max(it->first * m_sectorBytes, offset);
        const uint64_t end = std::min((it->first + 1) * m_sectorBytes, offset + n);
        if (start >= end) continue;
        std::memcpy(out + (start - offset), it->second.get() + (start - it->first * m_sectorBytes),
                    end - start);
    }
    return n;
}

// Returns the held buffer of a sector, creating it if needed. `whole` promises that the caller
// overwrites all of it, which saves the read. The buffer enters the map only after a successful
// read, so a failed one leaves no half-filled sector to be written out later.
Result<uint8_t*, DeviceError> WriteBack::SectorFor(uint64_t sector, bool whole) {
    auto it = m_held.find(sector);
    if (it != m_held.end()) return it->second.get();
    auto bytes = std::make_unique<uint8_t[]>(m_sectorBytes);
    const uint64_t at = sector * m_sectorBytes;
    // The volume may end inside its last sector: only what lies inside is read.
    const size_t inside = static_cast<size_t>(std::min<uint64_t>(m_sectorBytes, size() - at));
    if (!whole) {
        ZLV_TRY(ReadExact(m_inner, at, bytes.get(), inside));
    }
    return m_held.emplace(sector, std::move(bytes)).first->second.get();
}

Result<size_t, DeviceError> WriteBack::WriteAt(uint64_t offset, const void* buf, size_t len) {
    if (m_failed) return *m_failed;
    if (!writable()) return DeviceError::Access;
    if (offset >= size() || len == 0) return size_t{0};
    len = static_cast<size_t>(std::min<uint64_t>(len, size() - offset));
    const auto* in = static_cast<const uint8_t*>(buf);
    // Splits the write at sector borders: 100 bytes at offset 1000 with 512-byte sectors become 24
    // bytes at position 488 of sector 1 and 76 at the start of sector 2.
    for (uint64_t at = offset; at < offset + len;) {
        const uint64_t sector = at / m_sectorBytes;
        const uint64_t within = at - sector * m_sectorBytes;
        const uint64_t n = std::min(m_sectorBytes - within, offset + len - at);
        auto bytes = ZLV_TRY(SectorFor(sector, n == m_sectorBytes));
        std::memcpy(bytes + within, in + (at - offset), n);
        at += n;
    }
    // Checked after all bytes are held, so a single large write can pass the limit before it is
    // drained.
    if (heldBytes() > m_limit) {
        ZLV_TRY(WriteOut());
    }
    return len;
}

Result<void, DeviceError> WriteBack::WriteRun(Sectors::const_iterator from,
                                              Sectors::const_iterator to) {
    std::vector<uint8_t> run;
    run.reserve(static_cast<size_t>(std::distance(from, to)) * m_sectorBytes);
    const uint64_t at = from->first * m_sectorBytes;
    for (auto it = from; it != to; ++it) {
        run.insert(run.end(), it->second.get(), it->second.get() + m_sectorBytes);
    }
    // The last sector is held at full size, but its part beyond the end of the volume must not be
    // written.
    const size_t inside = static_cast<size_t>(std::min<uint64_t>(run.size(), size() - at));
    return WriteExact(m_inner, at, run.data(), inside);
}

// Writes the held sectors of one tier in ascending order, joining neighbours: 5, 6, 7 and 9 go out
// as 5 to 7, then 9. A run ends at a gap, at a sector of the other tier or at the transfer limit,
// which is 2048 sectors of 512 bytes.
Result<void, DeviceError> WriteBack::WriteTier(bool later) {
    const size_t maxSectors = std::max<size_t>(1, kMaxTransfer / m_sectorBytes);
    for (auto it = m_held.cbegin(); it != m_held.cend();) {
        if (LaterTier(it->first) != later) {
            ++it;
            continue;
        }
        auto end = std::next(it);
        size_t count = 1;
        while (end != m_held.cend() && end->first == it->first + count &&
               LaterTier(end->first) == later && count < maxSectors) {
            ++end;
            ++count;
        }
        ZLV_TRY(WriteRun(it, end));
        it = end;
    }
    return {};
}

Result<void, DeviceError> WriteBack::WriteOut() {
    if (m_failed) return *m_failed;
    if (m_held.empty()) return {};
    // The flush in between only serves the order of the two tiers, so it is skipped when just one
    // has sectors.
    const bool both = std::any_of(m_held.begin(), m_held.end(),
                                  [this](const auto& s) { return LaterTier(s.first); }) &&
                      std::any_of(m_held.begin(), m_held.end(),
                                  [this](const auto& s) { return !LaterTier(s.first); });
    Result<void, DeviceError> done = WriteTier(false);
    // The names must be gone on the medium before the space they held is free.
    if (done && both) done = m_inner.Flush();
    if (done) done = WriteTier(true);
    if (!done) {
        m_failed = done.error();
        return done;
    }
    m_held.clear();
    return {};
}

Result<void, DeviceError> WriteBack::Flush() {
    ZLV_TRY(WriteOut());
    return m_inner.Flush();
}

}  // namespace platform::fat
