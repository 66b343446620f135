#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drives/workwindow.h"
#include "platform/block/geometry.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"

// Runs of the image recovery in a recording window, and what they showed.
namespace recoverytest {

constexpr int kE = 'E' - 'A';
constexpr UINT kQuestion = 0x131;  // OK/Cancel, warning icon, Cancel the default

// Drive E: of the drive map in `dir`: a card image, or a loop device over it.
class Drive {
  public:
    Drive(const std::string& dir, const std::string& image, bool loopDevice);
    // The card's bytes as a file (the loop device's backing file).
    const std::string& image() const { return m_image; }
    // What the drive map entry leads to.
    std::string device() const { return m_loop ? m_loop->path() : m_image; }

  private:
    std::string m_image;
    std::unique_ptr<testsupport::LoopDevice> m_loop;
};

// A .ZVK: the header of `geometry` and then the bytes of `data` (a file).
void WriteZvk(const std::string& zvk, const DISK_GEOMETRY& geometry, const std::string& data);
// The geometry the drive's device reports for a volume of that size.
DISK_GEOMETRY GeometryOfSize(uint64_t bytes);

struct Request {
    std::string backupRoot = "/nonexistent-root";
    // The dialog's answer (none: cancelled); the boxes' answers in order.
    std::optional<std::string> path = {};
    std::vector<int> answers = {};
    // Run when a box or a status text with this text is shown, before it is answered.
    std::function<void(const std::string& text)> onShown = {};
    // The slot looks at the drive before the recovery (its identity decides the format test).
    bool refreshSlot = true;
    // The stop is asked for once the bar reaches this track (none: never).
    int stopAtTrack = -1;
    // The stop is asked for once this status text shows (none: never).
    std::string stopAtStatus = {};
};

struct Shown {
    enum Kind { Box, OpenFile, Status } kind;
    std::string text;
    UINT type = 0;
    int32_t busy = 0;  // m_busy at that moment
};

struct Outcome {
    std::vector<Shown> shown;
    std::optional<FileOpenRequest> request;
    int rangeLow = -1;
    int rangeHigh = -1;
    std::vector<int> positions;  // every SetProgressPos, in order
    std::vector<int32_t> busyAtPositions;
    int32_t busyAfter = -1;
    std::string statusAfter;
    // The slot after the recovery, and after one more look at the drive.
    uint32_t serialAfter = 0;
    int changedOnNextLook = -1;
    uint32_t serialOnNextLook = 0;

    std::vector<std::string> Boxes() const;
    std::vector<UINT> BoxTypes() const;
    std::vector<std::string> Statuses() const;
};

// The status text before the recovery.
constexpr const char* kBefore = "before";

Outcome Recover(const Request& request, int index = kE);

// cmp of two files, with cmp's options ("-n N -i A:B"); true when equal.
bool Same(const std::string& a, const std::string& b, const std::string& options = "");
// A FAT card of sizeKiB with a file of random bytes on it, so that two cards differ.
void MakeCard(const std::string& image, uint64_t sizeKiB, uint32_t serial);
// Why the test cannot run (loop devices), or empty.
std::string SkipReason(bool loopDevice);

// Drive E: holding a FAT card (kTargetSerial), and an image of another card
// (kImageSerial) in the backup root; the current directory is the scene's.
struct Scene {
    Scene(uint64_t targetKiB, uint64_t imageKiB, bool loopDevice);
    Request Ask(std::vector<int> answers) const;
    // The card as it was before the recovery.
    bool Untouched() const;

    static constexpr uint32_t kTargetSerial = 0x7A7A0001;
    static constexpr uint32_t kImageSerial = 0x1111AAAA;
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    std::string zvk = dir / "root/20240102_030405.ZVK";
    std::string source = dir / "source.img";
    std::string before = dir / "before.img";
    std::unique_ptr<Drive> drive;
};

}  // namespace recoverytest
