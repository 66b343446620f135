#pragma once

#include <string>

#include "platform/block/deviceerror.h"

namespace platform {

// Owns one file descriptor; closes it when it goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

  private:
    int m_fd = -1;
};

// The device error an errno from open(2) or a transfer stands for.
DeviceError DeviceErrorFromErrno(int err);

}  // namespace platform
