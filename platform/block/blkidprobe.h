#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <blkid/blkid.h>

namespace platform {

// Owns one libblkid probe over a byte window of an open descriptor.
class BlkidProbe {
  public:
    BlkidProbe(int fd, uint64_t offset, uint64_t length);
    ~BlkidProbe();
    BlkidProbe(const BlkidProbe&) = delete;
    BlkidProbe& operator=(const BlkidProbe&) = delete;

    bool valid() const { return m_probe != nullptr; }
    blkid_probe get() const { return m_probe; }
    // A value the last superblock probe found ("TYPE", "LABEL", "UUID", ...).
    std::optional<std::string> Value(const char* name) const;

  private:
    blkid_probe m_probe = nullptr;
};

}  // namespace platform
