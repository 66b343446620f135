#include "platform/sys/descriptorlimit.h"

#include <algorithm>

#include <sys/resource.h>

namespace platform {

void RaiseDescriptorLimit(size_t wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t raised = std::min<rlim_t>(wanted, limit.rlim_max);
    if (raised <= limit.rlim_cur) return;
    limit.rlim_cur = raised;
    // Refused, the copies wait in fewer batches: slower, never lost.
    (void)setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace platform
