#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/result.h"
#include "platform/sys/uniquefd.h"

namespace platform {

// A host file opened for reading, read in order from its start or at an
// offset. Errors are errno values.
class HostReader {
  public:
    // A folder or other non-regular file (a FIFO, a device) is refused (EISDIR, EINVAL).
    [[nodiscard]] static Result<HostReader, int> Open(const std::string& path);

    // Reads until count bytes or the end; the count read.
    [[nodiscard]] Result<size_t, int> Read(void* buffer, size_t count);
    [[nodiscard]] Result<size_t, int> ReadAt(uint64_t offset, void* buffer, size_t count);
    // The length when it was opened.
    uint64_t Size() const { return m_size; }

  private:
    HostReader(UniqueFd fd, uint64_t size) : m_fd(std::move(fd)), m_size(size) {}
    UniqueFd m_fd;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

}  // namespace platform
