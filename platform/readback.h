#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/drivefiles.h"
#include "platform/uniquefd.h"

namespace platform {

// Host copies read back from the device in the order they are checked. The
// next ones are asked for ahead, each a read from the device started at
// once, so that the reads overlap one another and the work between the
// checks instead of each waiting in turn. Bounded by files and bytes.
class ReadBackQueue {
  public:
    static constexpr size_t kMaxFiles = 64;
    static constexpr uint64_t kMaxBytes = uint64_t{32} << 20;

    // False when the queue is full: ask again after the next check.
    bool Ahead(const std::string& path, uint64_t bytes);
    // Reads the copy back from the device and compares it with what was
    // written; copies asked for ahead of it are dropped from the queue.
    bool ReadsBackEqual(const std::string& path, const CopyReport& written);

  private:
    struct Asked {
        std::string path;
        uint64_t bytes = 0;
        UniqueFd fd;
    };
    std::deque<Asked> m_asked;
    uint64_t m_bytes = 0;
};

}  // namespace platform
