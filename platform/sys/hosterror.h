#pragma once

#include <string>

namespace platform {

// A host file operation that failed, with the errno it failed with.
struct HostError {
    int code = 0;
};

// The error errno holds now.
HostError LastHostError();
// The system's words for it.
std::string DescribeHostError(HostError error);

}  // namespace platform
