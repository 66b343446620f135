#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/hostfile.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostfs.h"
#include "platform/result.h"
#include "platform/sys/hosterror.h"

namespace platform {

// A new host file, written under a temporary name in its destination's folder
// and published under the destination's name only when complete, so that the
// name never holds a partial file. Publishing never replaces a read-only file
// or a folder, judged at that moment (whatever was there when the writer
// began). The temporary file goes with the writer unless it was published.
//
// The steps, in order: Write (with the file's StartWriteback between), the
// file's stamps where wanted (last-write time, mode), Seal or not, Publish,
// SyncFolder.
//
// Unnamed, a writer that is published soon after it is written makes its file
// without any name (where the file system can) and links it in place, so no
// temporary name is made, renamed or left behind by a crash. Such a file stays
// open until it is published. Given the destination's folder open, it is made
// and linked relative to it.
class HostWriter {
  public:
    enum class Naming { Temporary, Unnamed };

    [[nodiscard]] static Result<HostWriter, HostError> Create(
        std::string destination, Replace replace = Replace::WritableFile,
        Naming naming = Naming::Temporary, std::shared_ptr<const HostFolder> folder = nullptr);
    ~HostWriter();
    HostWriter(HostWriter&& other) noexcept;
    HostWriter& operator=(HostWriter&&) = delete;
    HostWriter(const HostWriter&) = delete;
    HostWriter& operator=(const HostWriter&) = delete;

    // The open temporary file (for transfers made inside the kernel too).
    HostFile& file() { return m_file; }
    [[nodiscard]] Result<void, HostError> Write(const void* data, size_t count);
    // Written and stamped: its durability is the caller's from now on. A named
    // file is closed; an unnamed one stays open until it is published.
    [[nodiscard]] Result<void, HostError> Seal();
    // Syncs and closes the file unless it was sealed before, and moves it to
    // the destination's name.
    [[nodiscard]] Result<void, HostError> Publish();
    // Puts the new name on stable storage.
    [[nodiscard]] Result<void, HostError> SyncFolder() const;

    const std::string& folder() const { return m_folder; }
    // The file system the file lies on.
    uint64_t device() const { return m_device; }
    Replace replace() const { return m_replace; }

  private:
    HostWriter(std::string destination, std::string temporary, HostFile file, Replace replace,
               std::shared_ptr<const HostFolder> folder = nullptr);

    std::string m_destination;
    std::string m_folder;
    std::string m_temporary;  // empty while the file has no name
    HostFile m_file;
    std::shared_ptr<const HostFolder> m_at;  // the open folder, where made in it
    uint64_t m_device = 0;
    Replace m_replace;
    bool m_sealed = false;
    bool m_published = false;
};

}  // namespace platform
