/*
 * Gathers finished copies and gives them their final names in groups, so that one sync of a file
 * system serves many files. With Writeback a copy is published as soon as Hold gets it. Otherwise
 * Publish syncs the data before any name appears, and Finish syncs again for the names. Failures
 * on the way collect in m_failed, which Finish reports.
 */
#include "platform/copybatch.h"

#include <algorithm>

#include <unistd.h>

#include "platform/fat/hostcopy.h"
#include "platform/hostfs.h"
#include "platform/readback.h"

namespace platform {

CopyBatch::CopyBatch(CopyDurability durability)
    : m_durability(durability), m_unnamedCopies(access("/proc/self/fd", X_OK) == 0) {}
// Copies still held are destroyed here without being published, so Finish has to come first.
CopyBatch::~CopyBatch() = default;

std::shared_ptr<const HostFolder> CopyBatch::FolderFor(const std::string& destination) {
    return m_folder.For(FolderOf(destination));
}

Result<bool, FileError> CopyBatch::Hold(std::unique_ptr<fat::HostCopy> sealed) {
    if (m_durability == CopyDurability::Writeback) return sealed->Publish();
    m_held.push_back(std::move(sealed));
    // A failure in this Publish does not show in the result of Hold, only in that of Finish.
    if (m_held.size() >= kMaxHeld) Publish();
    return true;
}

bool CopyBatch::SyncHeldFileSystems() {
    std::vector<uint64_t> devices;
    bool ok = true;
    for (const auto& copy : m_held) {
        const uint64_t device = copy->device();
        if (std::find(devices.begin(), devices.end(), device) != devices.end()) continue;
        devices.push_back(device);
        // The call stands before "&& ok" so that a failed device does not keep the others from
        // being synced. Copies on devices 1, 1 and 2 cost two syncs.
        ok = SyncFileSystem(copy->folder()) && ok;
        auto seen = [device](const Written& w) { return w.device == device; };
        if (std::none_of(m_written.begin(), m_written.end(), seen)) {
            // Kept for Finish, because m_held is emptied after each group.
            m_written.push_back({device, copy->folder()});
        }
    }
    return ok;
}

void CopyBatch::Publish() {
    // Without a good sync the data may not be there: those copies are dropped.
    if (SyncHeldFileSystems()) {
        for (const auto& copy : m_held) {
            if (!copy->Publish()) m_failed = true;
        }
    } else {
        m_failed = true;
    }
    m_held.clear();
}

bool CopyBatch::Finish(const std::string& root) {
    if (m_durability == CopyDurability::Writeback) return !m_failed;
    if (!m_held.empty()) Publish();
    // The renames of the last batch, and the folders made meanwhile.
    if (!SyncFileSystem(root)) m_failed = true;
    for (const Written& w : m_written) {
        if (!SyncFileSystem(w.folder)) m_failed = true;
    }
    m_written.clear();
    return !m_failed;
}

bool ReadsBackEqual(const std::string& path, const CopyReport& written) {
    return ReadBackQueue().ReadsBackEqual(path, written);
}

}  // namespace platform
