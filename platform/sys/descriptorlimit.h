#pragma once

#include <cstddef>

namespace platform {

// Raises this process's soft limit on open descriptors toward `wanted`, as
// far as its hard limit allows; never lowers it. A move holds a few batches
// of copies open until they are named, and a desktop session's usual soft
// limit (1,024) holds fewer of them than the hard one allows.
void RaiseDescriptorLimit(size_t wanted);

// What the copies of a move can use: enough for every batch on its way.
constexpr size_t kDescriptorsWanted = 4096;

}  // namespace platform
