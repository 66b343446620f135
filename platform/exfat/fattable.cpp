#include "platform/exfat/fattable.h"

#include <algorithm>

#include "platform/fat/chainwalk.h"

namespace platform::exfat {
Result<void, FileError> FatTable::Load(uint32_t cluster) {
    const uint32_t first = cluster - cluster % kWindowEntries;
    const uint64_t entries =
        std::min<uint64_t>(kWindowEntries, uint64_t{m_layout.clusterCount} + 2 - first);
    m_window.resize(static_cast<size_t>(entries) * 4);
    auto read = platform::ReadFully(m_source, m_layout.fatOffset + uint64_t{first} * 4,
                                    m_window.data(), m_window.size());
    if (!read) {
        m_window.clear();
        return read;
    }
    m_first = first;
    return {};
}

Result<uint32_t, FileError> FatTable::Get(uint32_t cluster) {
    if (!m_layout.IsCluster(cluster)) return FileError::Damaged;
    if (m_window.empty() || cluster < m_first || cluster - m_first >= m_window.size() / 4) {
        ZLV_TRY(Load(cluster));
    }
    return Load32(m_window.data() + size_t{cluster - m_first} * 4);
}

Result<void, FileError> FatTable::Set(uint32_t cluster, uint32_t value) {
    if (!m_layout.IsCluster(cluster)) return FileError::Damaged;
    uint8_t bytes[4];
    Store32(bytes, value);
    ZLV_TRY(platform::WriteFully(m_source, m_layout.fatOffset + uint64_t{cluster} * 4, bytes, 4));
    if (!m_window.empty() && cluster >= m_first && cluster - m_first < m_window.size() / 4) {
        Store32(m_window.data() + size_t{cluster - m_first} * 4, value);
    }
    return {};
}

Result<Chain, FileError> FatTable::Walk(uint32_t start, uint64_t limit) {
    return fat::WalkChain(start, limit, m_layout.clusterCount,
                          [this](uint32_t c) -> Result<std::pair<uint32_t, ChainEnd>, FileError> {
                              auto next = ZLV_TRY(Get(c));
                              return std::pair(next, Classify(next));
                          });
}

ChainEnd FatTable::Classify(uint32_t next) const {
    if (next == kFatEnd) return ChainEnd::End;
    if (next == kFatFree) return ChainEnd::Free;
    if (next == kFatBad) return ChainEnd::Bad;
    return m_layout.IsCluster(next) ? ChainEnd::Limit : ChainEnd::OutOfRange;
}

Chain FatTable::Contiguous(uint32_t start, uint64_t clusters) const {
    Chain chain;
    if (!m_layout.IsCluster(start)) {
        chain.end = clusters == 0 ? ChainEnd::End : ChainEnd::OutOfRange;
        return chain;
    }
    const uint64_t room = uint64_t{m_layout.clusterCount} + 2 - start;
    const uint64_t count = std::min(clusters, room);
    if (count > 0) chain.runs.push_back(ClusterRun{start, static_cast<uint32_t>(count)});
    chain.clusters = count;
    chain.end = count == clusters ? ChainEnd::End : ChainEnd::OutOfRange;
    return chain;
}

Result<Chain, FileError> ClustersOf(FatTable& fat, const Layout& layout, const Allocation& a) {
    const uint64_t needed = (a.dataLength + layout.clusterBytes - 1) / layout.clusterBytes;
    if (needed == 0) return Chain{};
    if (a.noFatChain) return fat.Contiguous(a.firstCluster, needed);
    return fat.Walk(a.firstCluster, needed);
}

}  // namespace platform::exfat
