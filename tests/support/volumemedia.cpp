/*
 * Makes and inspects disk images with command-line tools and hands out loop devices for them.
 * LoopClaim picks an unattached device and locks a file named after it; LoopDevice claims and
 * attaches in one step, while FreeLoopDevice claims at once and attaches on request. The lock
 * lasts as long as the claim, so both detach in their destructor bodies, before the claim member
 * is destroyed.
 */
#include "tests/support/volumemedia.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/testsupport.h"

namespace testsupport {

void MakeEmptyImage(const std::string& path, uint64_t bytes) {
    // truncate keeps the content of an existing file, so the old one goes first and the new one
    // reads as zeros throughout.
    RunChecked("rm -f " + Quote(path) + " && truncate -s " + std::to_string(bytes) + " " +
               Quote(path));
}

std::string Cp932Bytes(const std::string& utf8) {
    // The text is an argument to '%s' and not the format, so percent signs and backslashes in it
    // stay as they are.
    CommandResult r = Run("printf '%s' " + Quote(utf8) + " | iconv -f UTF-8 -t CP932");
    if (r.status != 0) throw std::runtime_error("iconv: " + r.output);
    return r.output;
}

void PatchLabelEntry(const std::string& image, const std::string& placeholder,
                     const std::string& rawLabel) {
    std::string bytes = ReadFile(image);
    // The directory entry carries the volume-label attribute right after the
    // name; the boot sector's copy is followed by the file-system type.
    size_t at = bytes.find(placeholder + "\x08");
    // A shorter placeholder could match the tail of a name: one of 5 characters would be found 6
    // bytes in, and the 11 bytes written there would run over the attribute and the fields behind
    // it.
    if (at == std::string::npos || placeholder.size() != 11) {
        throw std::runtime_error("no label entry " + placeholder + " in " + image);
    }
    std::string padded = rawLabel;
    // NAME gets seven spaces and a longer label is cut at 11 bytes, so the replacement never
    // changes the image's size.
    padded.resize(11, ' ');
    bytes.replace(at, 11, padded);
    WriteFile(image, bytes);
}

std::string MtoolsLabel(const std::string& image) {
    TempDir dir;
    WriteFile(dir / "mtoolsrc", "default_codepage=932\n");
    CommandResult r = Run("MTOOLSRC=" + Quote(dir / "mtoolsrc") + " LC_ALL=C.utf8 mlabel -s -i " +
                          Quote(image) + " ::");
    // " Volume label is NAME", or " Volume has no label".
    const std::string lead = " Volume label is ";
    // rfind from position 0 matches only at the very start. A failed command and a volume without
    // a label both give an empty string.
    if (r.status != 0 || r.output.rfind(lead, 0) != 0) return {};
    std::string label = r.output.substr(lead.size());
    // Takes off the line end and padding. When nothing but those is left, the search gives npos,
    // npos + 1 wraps to 0 and the whole text is erased.
    label.erase(label.find_last_not_of(" \n") + 1);
    return label;
}

std::string DdRange(const std::string& path, uint64_t offset, uint64_t length) {
    // The two flags make skip and count bytes instead of blocks: offset 510 and length 2 give
    // bytes 510 and 511.
    CommandResult r = Run("dd if=" + Quote(path) +
                          " iflag=skip_bytes,count_bytes skip=" + std::to_string(offset) +
                          " count=" + std::to_string(length) + " status=none");
    if (r.status != 0) throw std::runtime_error("dd: " + r.output);
    return r.output;
}

std::string LoopUnavailableReason() {
    if (!IsRoot()) return "loop devices need root";
    if (!std::filesystem::exists("/dev/loop-control")) return "no /dev/loop-control";
    if (!HaveCommand("losetup")) return "no losetup";
    return {};
}

namespace {

bool Attached(const std::string& name) {
    // The kernel has this entry only while a file is attached to the device.
    return std::filesystem::exists("/sys/block/" + name + "/loop/backing_file");
}

}  // namespace

// The number is taken by the first test to lock it; a free device that is
// locked is another test's, between its claim and its attach.
LoopClaim::LoopClaim() {
    for (int round = 0; round < 8 && m_path.empty(); ++round) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/sys/block", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("loop", 0) == 0 && Claim(name)) return;
        }
        // All taken: the kernel makes one more device for the next round.
        Run("losetup -f");
    }
}

bool LoopClaim::Claim(const std::string& name) {
    if (Attached(name)) return false;
    const std::string lock = "/tmp/zelvan-test-" + name + ".lock";
    // An flock lock belongs to the open file, and each claim opens its own, so a second claim in
    // the same process is refused too. O_CLOEXEC keeps commands started by Run from inheriting the
    // lock and holding it longer than the claim.
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // LOCK_NB lets the search move on instead of waiting for a held number. The device may have
    // been attached between the first check and the lock, so it is checked again.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || Attached(name)) {
        close(fd);
        return false;
    }
    m_lock = fd;
    m_path = "/dev/" + name;
    return true;
}

LoopClaim::~LoopClaim() {
    // Closing drops the lock. The file stays: if it were deleted, two tests could lock different
    // files under the same name.
    if (m_lock >= 0) close(m_lock);
}

LoopDevice::LoopDevice(const std::string& image, bool partitions, bool readOnly) {
    // A program outside the tests may take the claimed device first.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The new claim is built while the old one still holds its lock, so a retry gets another
        // device than the one that just failed.
        m_claim = std::make_unique<LoopClaim>();
        if (m_claim->path().empty()) break;
        const CommandResult r =
            Run("losetup " + std::string(partitions ? "-P " : "") + (readOnly ? "-r " : "") +
                Quote(m_claim->path()) + " " + Quote(image));
        if (r.status == 0) return;
    }
    // The destructor does not run after this throw, so losetup -d is not called for a device that
    // was not attached here.
    throw std::runtime_error("losetup: no loop device could be claimed for " + image);
}

LoopDevice::~LoopDevice() {
    Run("losetup -d " + Quote(path()));
}

FreeLoopDevice::FreeLoopDevice() = default;

FreeLoopDevice::~FreeLoopDevice() {
    Detach();
}

bool FreeLoopDevice::Attach(const std::string& image) {
    // After a failed attach the flag is false, so Detach leaves alone a device that another
    // program holds.
    m_attached =
        !path().empty() && Run("losetup " + Quote(path()) + " " + Quote(image)).status == 0;
    return m_attached;
}

void FreeLoopDevice::Detach() {
    if (m_attached) Run("losetup -d " + Quote(path()));
    m_attached = false;
}

}  // namespace testsupport
