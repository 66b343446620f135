#include <cstdio>

#include "app/settings_text.h"
#include "app/zlv12dlg.h"
#include "drives/volumeidentity.h"
#include "platform/hostfs.h"
#include "platform/profile.h"

namespace {

constexpr const char* kSection = "ZELVAN";
constexpr uint32_t kValueBuffer = 256;

std::string IndexedKey(const char* format, int index) {
    char key[16];
    std::snprintf(key, sizeof key, format, index);
    return key;
}

std::string ReadValue(const std::string& iniPath, const std::string& key,
                      const std::string& defaultValue) {
    char buffer[kValueBuffer];
    platform::GetPrivateProfileStringA(kSection, key.c_str(), defaultValue.c_str(), buffer,
                                       kValueBuffer, iniPath.c_str());
    return buffer;
}

int32_t ReadNumber(const std::string& iniPath, const std::string& key, const char* defaultValue) {
    return SettingsNumber(ReadValue(iniPath, key, defaultValue).c_str());
}

void WriteValue(const std::string& iniPath, const std::string& key, const std::string& value) {
    platform::WritePrivateProfileStringA(kSection, key.c_str(), value.c_str(), iniPath.c_str());
}

void WriteNumber(const std::string& iniPath, const std::string& key, int32_t value) {
    WriteValue(iniPath, key, SettingsNumberText(value));
}

}  // namespace

void CMonitorDlg::SetUpLocations() {
    std::string dir = platform::CurrentDirectory();
    if (!EndsWithSeparator(dir)) dir += '/';
    m_iniPath = dir + "ZVL12.ini";
    m_driveMap = std::make_unique<platform::DriveMap>(platform::DriveMap::In(dir));
    const std::string root = dir + "BACKUP";
    platform::MakeDirectory(root);
    m_backupRoot = root;
    m_defaultRoot = root;
}

void CMonitorDlg::LoadSettings() {
    for (int i = 0; i < kDriveCount; ++i) {
        const int32_t ticked = ReadNumber(m_iniPath, IndexedKey("DRV-%.2d", i), "0");
        m_driveList.SetCheck(i, ticked != 0 ? TRUE : FALSE);
    }
    m_moveAfterBackup = ReadNumber(m_iniPath, "MOVE", "0");
    m_doImage = ReadNumber(m_iniPath, "DOIMAGE", "1");
    m_doFile = ReadNumber(m_iniPath, "DOFILE", "1");
    m_startMinimized = ReadNumber(m_iniPath, "STARTMIN", "0");
    m_serialFilter = ReadNumber(m_iniPath, "SERIALFILTER", "0");
    m_backupRoot = WithoutTrailingSeparator(ReadValue(m_iniPath, "DEFDIR", m_backupRoot));
    CreateFolderChain(m_backupRoot);
    const int32_t count = ReadNumber(m_iniPath, "SERIALS", "0");
    for (int32_t i = 0; i < count; ++i) {
        const auto serial =
            static_cast<uint32_t>(ReadNumber(m_iniPath, IndexedKey("SER-%.3d", i), "0"));
        const int at = m_serialList.AddString(SerialText(serial));
        if (at >= 0) m_serialList.SetItemData(at, serial);
    }
}

void CMonitorDlg::SaveSettings() {
    for (int i = 0; i < kDriveCount; ++i) {
        WriteNumber(m_iniPath, IndexedKey("DRV-%.2d", i), m_driveList.GetCheck(i) ? 1 : 0);
    }
    WriteNumber(m_iniPath, "MOVE", m_moveAfterBackup);
    WriteNumber(m_iniPath, "DOIMAGE", m_doImage);
    WriteNumber(m_iniPath, "DOFILE", m_doFile);
    WriteNumber(m_iniPath, "STARTMIN", m_startMinimized);
    WriteNumber(m_iniPath, "SERIALFILTER", m_serialFilter);
    const int count = m_serialList.GetCount();
    WriteNumber(m_iniPath, "SERIALS", count);
    for (int i = 0; i < count; ++i) {
        const auto serial = static_cast<uint32_t>(m_serialList.GetItemData(i));
        WriteNumber(m_iniPath, IndexedKey("SER-%.3d", i), static_cast<int32_t>(serial));
    }
    WriteValue(m_iniPath, "DEFDIR", m_backupRoot);
}
