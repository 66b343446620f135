#include "platform/copy/readback.h"

#include <algorithm>

#include "platform/copy/hostcopy.h"
#include "platform/sys/digest.h"

namespace platform {
namespace {

// Queued reads go to the kernel in groups this size, or before a check.
constexpr size_t kSubmitEvery = 16;

bool SameAs(const fat::FileDigest& read, const CopyReport& written) {
    return read.bytes == written.bytes && read.digest == written.digest;
}

// A file read whole into one buffer.
fat::FileDigest DigestOfWhole(const uint8_t* bytes, size_t length) {
    return {length, platform::DigestOf(bytes, length)};
}

}  // namespace

ReadBackQueue::ReadBackQueue(Reads reads) : m_wantRing(reads == Reads::Ring) {}

ReadBackQueue::~ReadBackQueue() {
    if (!m_ring) return;
    for (size_t slot = 0; slot < kMaxFiles; ++slot) {
        if (m_slots[slot].read != Read::None) static_cast<void>(AwaitSlot(static_cast<int>(slot)));
    }
    // A read the kernel may still make would write into freed memory: the
    // buffers stay, in a failure never seen.
    if (m_broken) static_cast<void>(m_heads.release());
}

bool ReadBackQueue::Ahead(const std::string& path, uint64_t bytes) {
    if (!m_asked.empty() && (m_asked.size() >= kMaxFiles || m_bytes + bytes > kMaxBytes)) {
        return false;
    }
    // One that cannot be opened now is tried again when it is checked.
    Asked asked{path, bytes, fat::OpenFromDevice(path)};
    if (asked.fd.valid()) {
        const bool head = ReadHead(asked);
        if (!head || bytes > kHeadBytes) fat::ReadAheadFrom(asked.fd.get(), head ? kHeadBytes : 0);
    }
    m_asked.push_back(std::move(asked));
    m_bytes += bytes;
    if (m_queued >= kSubmitEvery) static_cast<void>(Submit());
    return true;
}

bool ReadBackQueue::ReadHead(Asked& asked) {
    // Opened with the first read: a backup that reads nothing back costs no ring.
    if (m_wantRing && !m_ring) {
        m_wantRing = false;
        m_ring = IoRing::Open(kMaxFiles);
    }
    if (!m_ring || m_broken) return false;
    const auto free = std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& s) {
        return !s.taken && (s.read == Read::None || s.read == Read::Done);
    });
    if (free == m_slots.end()) return false;
    if (!m_heads) m_heads = std::make_unique_for_overwrite<uint8_t[]>(kMaxFiles * kHeadBytes);
    const int slot = static_cast<int>(free - m_slots.begin());
    uint8_t* buffer = m_heads.get() + static_cast<size_t>(slot) * kHeadBytes;
    const auto length = static_cast<unsigned>(std::min<uint64_t>(asked.bytes + 1, kHeadBytes));
    if (!m_ring->QueueRead(asked.fd.get(), buffer, length, 0, static_cast<uint64_t>(slot))) {
        return false;
    }
    *free = Slot{true, Read::Queued, length, 0};
    asked.slot = slot;
    ++m_queued;
    return true;
}

bool ReadBackQueue::Submit() {
    if (m_broken) return false;
    if (m_queued == 0) return true;
    if (!m_ring->Submit()) {
        m_broken = true;
        return false;
    }
    m_queued = 0;
    for (Slot& s : m_slots) {
        if (s.read == Read::Queued) s.read = Read::Submitted;
    }
    return true;
}

bool ReadBackQueue::AwaitSlot(int slot) {
    Slot& awaited = m_slots[static_cast<size_t>(slot)];
    if (awaited.read == Read::Queued && !Submit()) return false;
    while (awaited.read == Read::Submitted) {
        auto done = m_ring->Wait();
        if (!done) {
            m_broken = true;
            return false;
        }
        if (done->tag >= kMaxFiles) continue;
        Slot& finished = m_slots[static_cast<size_t>(done->tag)];
        finished.read = Read::Done;
        finished.result = done->result;
    }
    return awaited.read != Read::Queued;
}

void ReadBackQueue::Release(int slot) {
    if (slot != kNoSlot) m_slots[static_cast<size_t>(slot)].taken = false;
}

Result<bool, FileError> ReadBackQueue::Compare(Asked& asked, const CopyReport& written) {
    const uint8_t* head = nullptr;
    size_t headBytes = 0;
    if (asked.slot != kNoSlot) {
        if (!AwaitSlot(asked.slot)) return FileError::HostIo;
        const Slot& s = m_slots[static_cast<size_t>(asked.slot)];
        // A read the ring could not make is made again below, from the start.
        if (s.result >= 0) {
            head = m_heads.get() + static_cast<size_t>(asked.slot) * kHeadBytes;
            headBytes = static_cast<size_t>(s.result);
            if (headBytes > written.bytes) return false;
            // The ring reads a file to the length asked, or to its end.
            if (headBytes < s.length) return SameAs(DigestOfWhole(head, headBytes), written);
        }
    }
    auto digest = ZLV_TRY(fat::DigestHostFile(asked.fd.get(), head, headBytes, &m_stop));
    return SameAs(digest, written);
}

bool ReadBackQueue::ReadsBackEqual(const std::string& path, const CopyReport& written) {
    auto it = std::find_if(m_asked.begin(), m_asked.end(),
                           [&path](const Asked& a) { return a.path == path; });
    Asked asked{path, written.bytes, UniqueFd()};
    if (it != m_asked.end()) {
        asked = std::move(*it);
        ++it;
        for (auto gone = m_asked.begin(); gone != it; ++gone) {
            m_bytes -= gone->bytes;
            Release(gone->slot);
        }
        m_asked.erase(m_asked.begin(), it);
    }
    if (m_stop.stopped()) return false;
    if (!asked.fd.valid()) asked.fd = fat::OpenFromDevice(path);
    if (!asked.fd.valid()) return false;
    auto equal = Compare(asked, written);
    Release(asked.slot);
    return equal && *equal;
}

}  // namespace platform
