/*
 * Reads one [DESKTOP] value as text and converts it with SettingsNumber, so text without a leading
 * number gives 0.
 */
#include "app/desktop_setting.h"

#include "app/settings_text.h"

int32_t ReadDesktopSwitch(const platform::ProfileSession& profile, const char* key,
                          const char* defaultValue) {
    char buffer[32];
    profile.GetPrivateProfileStringA(kDesktopSection, key, defaultValue, buffer, sizeof buffer);
    return SettingsNumber(buffer);
}
