/*
 * Builds the automatic drive letters from the settings file, or returns null when they are
 * switched off or the letters file cannot be used. Only the second case shows a message.
 */
#include "app/autoletters_setting.h"

#include "app/desktop_setting.h"
#include "app/settings_text.h"
#include "framework/responder.h"
#include "platform/host/hostfs.h"
#include "platform/profile/profile.h"

std::unique_ptr<platform::AutoLetters> AutoLettersFromSettings(const std::string& iniPath,
                                                               const platform::DriveMap& map) {
    const platform::ProfileSession profile(iniPath);
    // A missing key counts as "1". The value goes through SettingsNumber, so text without a
    // leading number, such as "off", reads as 0 and turns the letters off too.
    if (ReadDesktopSwitch(profile, "AUTOLETTERS", "1") == 0) return nullptr;
    platform::DiskScanOptions options;
    char folder[1024];
    profile.GetPrivateProfileStringA(kDesktopSection, "LOOPFOLDER", "", folder, sizeof folder);
    options.loopFolder = folder;
    const std::string file = platform::FolderOf(iniPath) + "/" + platform::AutoLetters::kFileName;
    auto letters = std::make_unique<platform::AutoLetters>(map, file, options);
    if (letters->usable()) return letters;
    AfxMessageBox(TooLargeNotice(file) + "\r\nドライブ文字の自動割り当てを行いません",
                  MB_OK | MB_ICONWARNING);
    return nullptr;
}
