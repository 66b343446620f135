#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace testsupport {

// A zero-filled file of `bytes` (sparse).
void MakeEmptyImage(const std::string& path, uint64_t bytes);

// The code page 932 bytes of a UTF-8 text, as iconv(1) makes them.
std::string Cp932Bytes(const std::string& utf8);

// Replaces the root directory's volume-label entry that mkfs.fat -n made with
// `placeholder` (11 characters) by the given 11 raw bytes (space padded).
void PatchLabelEntry(const std::string& image, const std::string& placeholder,
                     const std::string& rawLabel);

// The volume label as mtools reads it (code page 932 shown as UTF-8).
std::string MtoolsLabel(const std::string& image);

// bytes [offset, offset+length) of a file, by dd(1).
std::string DdRange(const std::string& path, uint64_t offset, uint64_t length);

// Why loop devices cannot be used here, or empty when they can.
std::string LoopUnavailableReason();

// A free loop device that no other test, of this run or of another run on the
// machine, takes while it is held (a lock per device number).
class LoopClaim {
  public:
    LoopClaim();  // path() is empty when none could be claimed
    ~LoopClaim();
    LoopClaim(const LoopClaim&) = delete;
    LoopClaim& operator=(const LoopClaim&) = delete;
    const std::string& path() const { return m_path; }

  private:
    bool Claim(const std::string& name);
    std::string m_path;
    int m_lock = -1;
};

// An image attached with losetup; detached when it goes.
class LoopDevice {
  public:
    // readOnly: attached as the kernel shows a card with its lock switch on.
    explicit LoopDevice(const std::string& image, bool partitions = false, bool readOnly = false);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    const std::string& path() const { return m_claim->path(); }

  private:
    std::unique_ptr<LoopClaim> m_claim;
};

// A free loop device, for a drive map entry made before its image is attached;
// detached again when it goes.
class FreeLoopDevice {
  public:
    FreeLoopDevice();  // path() is empty when none is free
    ~FreeLoopDevice();
    FreeLoopDevice(const FreeLoopDevice&) = delete;
    FreeLoopDevice& operator=(const FreeLoopDevice&) = delete;
    const std::string& path() const { return m_claim.path(); }
    // False when it failed, also when a program outside the tests took the
    // device meanwhile.
    bool Attach(const std::string& image);
    void Detach();

  private:
    LoopClaim m_claim;
    bool m_attached = false;
};

}  // namespace testsupport
