#pragma once

#include <functional>

namespace platform {

// Asks the run whether its end was requested; a long copy asks between its
// pieces, so that a stop is answered inside a big file too. Empty: never.
using StopProbe = std::function<bool()>;

}  // namespace platform
