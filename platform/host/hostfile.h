#pragma once

#include <cstddef>
#include <string>

#include "platform/result.h"
#include "platform/sys/hosterror.h"
#include "platform/sys/uniquefd.h"

namespace platform {

enum class HostAccess { Read, Write, ReadWrite };

// An open host file. Reads and writes carry on through interrupted calls; a
// write fails unless every byte was placed.
class HostFile {
  public:
    HostFile() = default;
    explicit HostFile(UniqueFd fd) : m_fd(std::move(fd)) {}

    // With create the file is made, or truncated where it exists. A read-only
    // file is never opened for writing, also for root.
    [[nodiscard]] static Result<HostFile, HostError> Open(const std::string& path,
                                                          HostAccess access, bool create);

    // Reads until count bytes or the end; the count read.
    [[nodiscard]] Result<size_t, HostError> Read(void* buffer, size_t count);
    [[nodiscard]] Result<void, HostError> Write(const void* data, size_t count);
    // Flushes data and metadata to stable storage.
    [[nodiscard]] Result<void, HostError> Sync();
    // Starts writing the dirty pages out without waiting, so that a long write
    // overlaps with its source's reads and the final Sync is short. A hint:
    // only Sync tells whether the data is safe.
    void StartWriteback();
    // Clears every write bit, so that the file is read-only once it has a name.
    [[nodiscard]] Result<void, HostError> MakeReadOnly();
    // Sets the last-write time; the access time becomes now.
    [[nodiscard]] Result<void, HostError> SetLastWriteTime(int64_t seconds);
    [[nodiscard]] Result<void, HostError> SetMode(unsigned mode);
    // Closing reports the errors of a delayed write.
    [[nodiscard]] Result<void, HostError> Close();

    bool IsOpen() const { return m_fd.valid(); }
    int fd() const { return m_fd.get(); }

  private:
    UniqueFd m_fd;
};

}  // namespace platform
