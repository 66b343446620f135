#include <algorithm>
#include <cstdio>
#include <string_view>

#include "app/desktop_setting.h"
#include "app/settings_text.h"
#include "app/zlv12dlg.h"
#include "backup/runfolders.h"
#include "drives/volumeidentity.h"
#include "framework/responder.h"
#include "platform/host/hostfs.h"
#include "platform/host/ownfolders.h"
#include "platform/profile/profile.h"

namespace {

constexpr const char* kSection = "ZELVAN";
constexpr uint32_t kValueBuffer = 256;

std::string IndexedKey(const char* format, int64_t index) {
    char key[24];
    std::snprintf(key, sizeof key, format, static_cast<long long>(index));
    return key;
}

constexpr const char* kDriveKey = "DRV-%.2lld";
constexpr const char* kSerialKey = "SER-%.3lld";

std::string ReadValue(const platform::ProfileSession& profile, const std::string& key,
                      const std::string& defaultValue) {
    char buffer[kValueBuffer];
    profile.GetPrivateProfileStringA(kSection, key.c_str(), defaultValue.c_str(), buffer,
                                     kValueBuffer);
    return buffer;
}

int32_t ReadNumber(const platform::ProfileSession& profile, const std::string& key,
                   const char* defaultValue) {
    return SettingsNumber(ReadValue(profile, key, defaultValue).c_str());
}

void WriteValue(platform::ProfileSession& profile, const std::string& key,
                const std::string& value) {
    profile.WritePrivateProfileStringA(kSection, key.c_str(), value.c_str());
}

// The index whose serial key the name is (as a read would find it: any case,
// the digits exactly as formatted), or -1.
int64_t SerialKeyIndex(std::string_view name) {
    constexpr std::string_view kPrefix = "SER-";
    if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 10) return -1;
    std::string prefix(name.substr(0, kPrefix.size()));
    for (char& c : prefix) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (prefix != kPrefix) return -1;
    int64_t index = 0;
    for (char c : name.substr(kPrefix.size())) {
        if (c < '0' || c > '9') return -1;
        index = index * 10 + (c - '0');
    }
    if (index > INT32_MAX) return -1;
    return IndexedKey(kSerialKey, index).substr(kPrefix.size()) == name.substr(kPrefix.size())
               ? index
               : -1;
}

// Serial entries past the highest key present would all read as the default.
int64_t SerialKeysHeld(const platform::ProfileSession& profile) {
    int64_t highest = -1;
    for (const std::string& name : profile.KeyNames(kSection)) {
        highest = std::max(highest, SerialKeyIndex(name));
    }
    return highest + 1;
}

}  // namespace

void CMonitorDlg::SetUpLocations() {
    std::string dir = platform::CurrentDirectory();
    if (!EndsWithSeparator(dir)) dir += '/';
    m_iniPath = dir + "ZVL12.ini";
    // A save cut off by a kill leaves its temporary file beside the settings.
    platform::RemoveStaleTemporaries(dir);
    // So does a file backup killed in the middle, in the folders it noted.
    SweepNotedRunFolders();
    m_driveMap = std::make_unique<platform::DriveMap>(platform::DriveMap::In(dir));
    const std::string root = m_standardRoot.empty() ? dir + "BACKUP" : m_standardRoot;
    static_cast<void>(platform::MakeDirectory(root));
    m_backupRoot = root;
    m_defaultRoot = root;
}

void CMonitorDlg::LoadSettings() {
    const platform::ProfileSession profile(m_iniPath);
    if (profile.tooLarge()) {
        AfxMessageBox(TooLargeNotice(m_iniPath) + "\r\n既定の設定で動作し、設定は保存しません",
                      MB_OK | MB_ICONWARNING);
    }
    for (int i = 0; i < kDriveCount; ++i) {
        const int32_t ticked = ReadNumber(profile, IndexedKey(kDriveKey, i), "0");
        m_driveList.SetCheck(i, ticked != 0 ? TRUE : FALSE);
    }
    m_moveAfterBackup = ReadNumber(profile, "MOVE", "0");
    m_doImage = ReadNumber(profile, "DOIMAGE", "1");
    m_doFile = ReadNumber(profile, "DOFILE", "1");
    m_startMinimized = ReadNumber(profile, "STARTMIN", "0");
    m_serialFilter = ReadNumber(profile, "SERIALFILTER", "0");
    m_exfat = ReadDesktopSwitch(profile, "EXFAT", "1");
    m_backupRoot = RootOrDefault(
        WithoutTrailingSeparator(ReadValue(profile, "DEFDIR", m_backupRoot)), m_defaultRoot);
    CreateFolderChain(m_backupRoot);
    // No further than the file holds entries: past its highest serial key each
    // would be the default 0, and a count set by hand may run to billions.
    const int64_t count =
        std::min<int64_t>(ReadNumber(profile, "SERIALS", "0"), SerialKeysHeld(profile));
    for (int64_t i = 0; i < count; ++i) {
        const auto serial =
            static_cast<uint32_t>(ReadNumber(profile, IndexedKey(kSerialKey, i), "0"));
        const int at = m_serialList.AddString(SerialText(serial));
        if (at >= 0) m_serialList.SetItemData(at, serial);
    }
}

// What SaveSettings writes, key by key in its order.
SettingsValues CMonitorDlg::CurrentSettings() const {
    SettingsValues values;
    const auto number = [&values](const std::string& key, int32_t value) {
        values.emplace_back(key, SettingsNumberText(value));
    };
    for (int i = 0; i < kDriveCount; ++i) {
        number(IndexedKey(kDriveKey, i), m_driveList.GetCheck(i) ? 1 : 0);
    }
    number("MOVE", m_moveAfterBackup);
    number("DOIMAGE", m_doImage);
    number("DOFILE", m_doFile);
    number("STARTMIN", m_startMinimized);
    number("SERIALFILTER", m_serialFilter);
    const int count = m_serialList.GetCount();
    number("SERIALS", count);
    for (int i = 0; i < count; ++i) {
        const auto serial = static_cast<uint32_t>(m_serialList.GetItemData(i));
        number(IndexedKey(kSerialKey, i), static_cast<int32_t>(serial));
    }
    values.emplace_back("DEFDIR", m_backupRoot);
    return values;
}

void CMonitorDlg::SaveSettings() {
    WriteSettings(CurrentSettings());
}

void CMonitorDlg::WriteSettings(const SettingsValues& values) {
    platform::ProfileSession profile(m_iniPath);
    for (const auto& [key, value] : values) WriteValue(profile, key, value);
    // One replacement of the file for the whole save; as for each write, its
    // result is not looked at.
    static_cast<void>(profile.Save());
}
