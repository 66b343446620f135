#pragma once

#include <string>

#include "tests/support/programrun.h"

namespace udiskstest {

// Starts the program in its folder as the unprivileged user nobody, and once
// it runs links drive D: to the device, which so arrives as a new card.
bool ArriveAsNobody(e2etest::Program& program, const std::string& folder,
                    const std::string& device);

}  // namespace udiskstest
