/*
 * Wraps errno as a value and turns it into text through strerror.
 */
#include "platform/sys/hosterror.h"

#include <cerrno>
#include <cstring>

namespace platform {

HostError LastHostError() {
    return HostError{errno};
}

std::string DescribeHostError(HostError error) {
    return std::strerror(error.code);
}

}  // namespace platform
