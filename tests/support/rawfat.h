#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// Raw edits of a FAT12/16 image made by mkfs.fat and mtools, for the damage
// no tool makes on purpose: short entries renamed, chains pointed elsewhere,
// sizes changed. Folders are read in their first cluster only, which holds
// the few entries a fixture has.
class RawFat {
  public:
    explicit RawFat(std::string image);

    // The short entry named name83 ("A.TXT") in the folder starting at
    // `folder` (0: the root); 0 when there is none.
    uint64_t Find(uint32_t folder, const std::string& name83) const;
    uint32_t FirstCluster(uint64_t entry) const;
    void SetFirstCluster(uint64_t entry, uint32_t cluster) const;
    void SetName(uint64_t entry, const std::string& name83) const;
    void SetSize(uint64_t entry, uint32_t size) const;
    // The raw 11 bytes of the label, in the root's label entry and the boot sector.
    void SetLabel(const std::string& raw11) const;
    uint64_t VolumeBytes() const { return m_volumeBytes; }

  private:
    uint64_t FolderOffset(uint32_t folder) const;
    std::string Read(uint64_t offset, size_t len) const;
    void Write(uint64_t offset, const std::string& bytes) const;

    std::string m_image;
    uint64_t m_rootOffset = 0;
    uint64_t m_rootBytes = 0;
    uint64_t m_dataOffset = 0;
    uint64_t m_clusterBytes = 0;
    uint64_t m_volumeBytes = 0;
};

}  // namespace testsupport
