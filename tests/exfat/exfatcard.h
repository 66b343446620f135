#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/drivemap.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

// Test media for the exFAT engine: an mkfs.exfat image linked as drive E: in
// a temporary folder (the current directory while the card lives), filled
// through exfat-fuse, checked with fsck.exfat, and patched byte by byte for
// damage. Offsets are read from the boot sector here, without the engine.
namespace exfattest {

// Why the cards cannot be made here, or empty when they can.
std::string UnavailableReason();

uint32_t Le(const std::string& bytes, size_t at, int width);
std::string LeBytes(uint64_t v, int width);

class ExfatCard {
  public:
    // In a temporary folder of its own, linked there as drive E: and made the
    // current directory; or with `folder`, only the image made in it.
    ExfatCard(uint64_t sizeMiB, uint32_t clusterKiB, const std::string& label = "",
              const std::string& folder = "");
    ~ExfatCard();

    const std::string& image() const { return m_image; }
    std::string Temp(const std::string& name) const { return m_folder + "/" + name; }
    uint32_t Serial() const { return Le(Bytes(100, 4), 0, 4); }
    platform::DriveMap Map() const { return testsupport::CurrentDriveMap(); }

    // Runs a shell script inside the card mounted with exfat-fuse ($M is the
    // mount folder), then unmounts it.
    void Fill(const std::string& script);
    // The card mounted with exfat-fuse while the object lives.
    class Mount {
      public:
        explicit Mount(const ExfatCard& card) : Mount(card.image(), card.Temp("mnt")) {}
        // Any image, mounted at `folder`.
        Mount(const std::string& image, const std::string& folder);
        ~Mount();
        Mount(const Mount&) = delete;
        Mount& operator=(const Mount&) = delete;
        const std::string& folder() const { return m_folder; }
        const std::string& device() const { return m_loop->path(); }

      private:
        std::unique_ptr<testsupport::LoopDevice> m_loop;
        std::string m_folder;
    };

    // fsck.exfat -n finds nothing; the output is kept for messages.
    bool FsckClean(std::string* output = nullptr) const;
    std::string Bytes(uint64_t offset, size_t len) const;
    void Patch(uint64_t offset, const std::string& bytes) const;
    // The offset of the file entry of the set whose name is `name` (ASCII).
    uint64_t FileEntry(const std::string& name) const;
    // Recomputes the set checksum of the set at a file entry.
    void FixSetChecksum(uint64_t fileEntry) const;
    uint64_t ClusterOffset(uint32_t cluster) const;
    uint64_t FatOffset() const { return m_fatOffset; }
    uint32_t RootCluster() const { return m_rootCluster; }
    uint32_t ClusterBytes() const { return m_clusterBytes; }

  private:
    testsupport::TempDir m_own;
    std::string m_folder;
    std::unique_ptr<testsupport::ScopedChdir> m_cd;
    std::string m_image;
    uint64_t m_fatOffset = 0, m_heapOffset = 0;
    uint32_t m_clusterBytes = 0, m_rootCluster = 0;
};

}  // namespace exfattest
