#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

// Test media for the FAT engine: an mkfs.fat image linked as drive E: in a
// temporary folder, filled with mtools, and patched byte by byte for damage.
// The helper reads the boot sector itself, so damage is placed without the
// engine's help.
namespace fattest {

struct FatKind {
    const char* name;
    int bits;
    uint64_t kib;
    const char* mkfsOptions;
};
const std::vector<FatKind>& AllKinds();
const FatKind& Kind(int bits);

class FatDrive {
  public:
    explicit FatDrive(const FatKind& kind, const std::string& extraMkfs = "",
                      const std::string& label = "");
    ~FatDrive();

    const std::string& image() const { return m_image; }
    std::string Temp(const std::string& name) const { return m_tmp / name; }
    const FatKind& kind() const { return m_kind; }

    // A host file with this content and modification time (seconds since the epoch).
    std::string HostFile(const std::string& name, const std::string& content, int64_t mtime);
    void Put(const std::string& content, const std::string& target, int64_t mtime = 1557146096);
    void Mkdir(const std::string& dir);
    void Attrib(const std::string& flags, const std::string& target);
    // Runs an mtools command ("mdir -/ -b") on the image: "-i IMAGE" is added after the command
    // word.
    testsupport::CommandResult Mtools(const std::string& command, bool cp932 = false) const;
    // fsck.fat -n finds nothing; the output is kept for messages.
    bool FsckClean(std::string* output = nullptr) const;
    // "used/total" clusters as fsck.fat counts them.
    std::pair<uint64_t, uint64_t> FsckClusters() const;

    std::string Bytes() const;
    void Patch(uint64_t offset, const std::string& bytes) const;
    // Offset of the one short entry holding these 11 name bytes ("PHOTO   JPG").
    uint64_t ShortEntry(const std::string& name11) const;
    uint32_t FirstCluster(uint64_t entry) const;
    void SetFirstCluster(uint64_t entry, uint32_t cluster) const;
    void SetSize(uint64_t entry, uint32_t size) const;
    uint32_t FatEntry(uint32_t cluster) const;
    void SetFatEntry(uint32_t cluster, uint32_t value) const;  // in every FAT
    uint64_t ClusterOffset(uint32_t cluster) const;
    uint64_t FatOffset() const { return static_cast<uint64_t>(m_reserved) * m_bytesPerSector; }
    uint64_t RootOffset() const;                            // FAT12/16
    uint32_t RootCluster() const;                           // FAT32
    uint32_t RootEntries() const { return m_rootEntries; }  // FAT12/16
    uint32_t FsInfoFreeCount() const;
    void SetFsInfoNextFree(uint32_t cluster) const;
    uint32_t ClusterBytes() const { return m_bytesPerSector * m_sectorsPerCluster; }

  private:
    void ReadBootSector();

    FatKind m_kind;
    testsupport::TempDir m_tmp;
    std::unique_ptr<testsupport::ScopedChdir> m_cd;
    std::string m_image;
    uint32_t m_bytesPerSector = 0, m_sectorsPerCluster = 0, m_reserved = 0, m_fats = 0;
    uint32_t m_rootEntries = 0, m_fatSectors = 0;
};

// Aborts the test program when a step hangs, instead of hanging the run.
class Watchdog {
  public:
    Watchdog(int seconds, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

// What a file backup's walk sees: every name listed, and the copies made.
struct WalkResult {
    std::vector<std::string> listed;  // drive paths, folders ending in '\\'
    std::vector<std::string> failed;  // drive paths whose copy failed or was short
    bool tooDeep = false;             // the walk went below depthLimit folders
};
// Walks the drive folder like the file backup (skipping "." and ".."),
// creating folders and copying files below hostFolder.
WalkResult CopyTreeLikeBackup(const std::string& driveFolder, const std::string& hostFolder,
                              int depthLimit = 64);

// Seconds since the epoch of a local time, as the host's tools read FAT stamps.
int64_t LocalEpoch(int year, int month, int day, int hour, int minute, int second);

}  // namespace fattest
