#pragma once

#include <cstdint>
#include <string>

#include "common/wintypes.h"
#include "platform/host/hostfile.h"

struct CFileStatus {
    int64_t m_mtime = 0;
    uint64_t m_size = 0;
    uint8_t m_attribute = 0;  // CFile::readOnly and friends
    std::string m_szFullName;
};

// A host file (the platform's, with the framework's names). Errors are values:
// Open, Read and Write report failure in their result, and LastError tells why
// in the system's words.
class CFile {
  public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000
    };
    enum Attribute : uint8_t {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        directory = 0x10,
        archive = 0x20
    };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // modeCreate on an existing read-only file fails, also for root.
    BOOL Open(const std::string& path, UINT flags);
    // Returns the byte count read (0 at the end or on failure; see LastError).
    UINT Read(void* buffer, UINT count);
    // Returns TRUE only when all bytes were written.
    BOOL Write(const void* buffer, UINT count);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    int LastError() const { return m_errno; }
    std::string LastErrorText() const;

    static BOOL GetStatus(const std::string& path, CFileStatus& status);
    static BOOL SetStatus(const std::string& path, const CFileStatus& status);

  private:
    BOOL Failed(platform::HostError error);

    platform::HostFile m_file;
    int m_errno = 0;
};
