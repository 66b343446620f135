#pragma once

#include <cstdint>

#include "platform/profile/profile.h"

// The section [DESKTOP] of the settings file: switches of this desktop
// build that the original program does not know.
constexpr const char* kDesktopSection = "DESKTOP";

// A number of [DESKTOP], or defaultValue when it is missing.
int32_t ReadDesktopSwitch(const platform::ProfileSession& profile, const char* key,
                          const char* defaultValue);
