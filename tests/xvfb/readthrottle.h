#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace xvfbtest {

// Reads of one block device by the processes put here are held to a rate, as
// a slow card reader's are, so that a backup lasts long enough to be watched:
// a blkio cgroup of the test's own below its own one.
class ReadThrottle {
  public:
    ReadThrottle(const std::string& device, uint64_t bytesPerSecond);
    // Every process still in it goes back where the test runs.
    ~ReadThrottle();
    ReadThrottle(const ReadThrottle&) = delete;
    ReadThrottle& operator=(const ReadThrottle&) = delete;

    // Why there is no throttle here; empty when there is one.
    const std::string& Reason() const { return m_reason; }
    bool Add(pid_t pid) const;

  private:
    std::string m_home;    // the test's own cgroup
    std::string m_folder;  // empty until made
    std::string m_reason;
};

}  // namespace xvfbtest
