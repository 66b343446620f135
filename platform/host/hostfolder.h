#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/result.h"
#include "platform/sys/hosterror.h"
#include "platform/sys/uniquefd.h"

namespace platform {

// An open folder that new host files are made in, looked up and named
// relative to, so that a file costs no walk of the folder's whole path.
class HostFolder {
  public:
    [[nodiscard]] static Result<std::shared_ptr<const HostFolder>, HostError> Open(
        const std::string& path);

    const std::string& path() const { return m_path; }
    // True when `path` names an entry of this folder.
    bool Holds(const std::string& path) const;
    // The entry's name inside the folder (the last component of `path`).
    static std::string NameOf(const std::string& path);
    int fd() const { return m_fd.get(); }
    // The file system the folder lies on.
    uint64_t device() const { return m_device; }
    // Whether an unnamed file may still be linked here by its descriptor
    // alone; once the kernel refused, every later link goes the long way.
    bool LinksByDescriptor() const {
        return !m_descriptorLinkRefused.load(std::memory_order_relaxed);
    }
    void RefuseDescriptorLinks() const {
        m_descriptorLinkRefused.store(true, std::memory_order_relaxed);
    }

  private:
    HostFolder(std::string path, UniqueFd fd, uint64_t device);
    std::string m_path;
    UniqueFd m_fd;
    uint64_t m_device;
    // A fact learnt, not a state of the folder; copies are linked here from several threads.
    mutable std::atomic<bool> m_descriptorLinkRefused = false;
};

// The folder the last copies went to, kept open while copies go there
// (a folder's files come one after the other).
class RecentFolder {
  public:
    // Empty when the folder cannot be opened: the caller goes by path.
    std::shared_ptr<const HostFolder> For(const std::string& path);

  private:
    std::shared_ptr<const HostFolder> m_folder;
};

}  // namespace platform
