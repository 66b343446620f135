/*
 * Builds FAT and NTFS volume images with command-line tools, links them in as drives and compares
 * what the program backed up with them. The Card from MakeCard is the key to later lookups, as
 * backups lie under root, label and serial. The compare functions return empty text for a match
 * and the tool's output for a difference. Sentinel uses the NTFS images and the drive links to
 * wait until earlier changes have been handled.
 */
#include "tests/support/backupmedia.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::Quote;
using testsupport::Run;
using testsupport::RunChecked;

namespace e2etest {
namespace {

// The redirection truncates an existing file, which lets MakeCard reuse one scratch file for its
// three sizes.
void RandomFile(const std::string& path, int bytes) {
    RunChecked("head -c " + std::to_string(bytes) + " /dev/urandom > " + Quote(path));
}

// Directory iteration has no defined order, so results are sorted to be comparable.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

Card MakeCard(const std::string& image, uint32_t serial, const std::string& label, int fatBits) {
    // FAT32 needs at least 65525 clusters; 34000 KiB is 68000 sectors of 512 bytes, enough at one
    // sector per cluster. A fatBits other than 32 or 16 gets the 1440 KiB size.
    const uint64_t kib = fatBits == 32 ? 34000 : fatBits == 16 ? 16384 : 1440;
    testsupport::MakeFatImage(image, kib, fatBits, serial, label);
    const std::string scratch = image + ".file";
    testsupport::MmdInto(image, "::/DCIM");
    testsupport::MmdInto(image, "::/DCIM/100ZELVN");
    // None of the sizes 70000, 12345 and 300 is a multiple of 512, so each file ends in a partly
    // filled sector.
    RandomFile(scratch, 70000);
    testsupport::McopyInto(image, scratch, "::/DCIM/100ZELVN/IMG_0001.JPG");
    RandomFile(scratch, 12345);
    testsupport::McopyInto(image, scratch, "::/DCIM/100ZELVN/IMG_0002.JPG");
    RandomFile(scratch, 300);
    testsupport::McopyInto(image, scratch, "::/メモ.txt");
    fs::remove(scratch);
    return Card{image, serial, label};
}

// Box or balloon, by hand or in a run.
const char* const kNotFatNotice = "FAT系フォーマット以外処理できません";

// The old image is removed first, so truncate makes a new file of zeros instead of resizing old
// data. mkntfs needs -F because the target is a plain file and not a block device.
void MakeNtfsImage(const std::string& image, const std::string& label) {
    const std::string named = label.empty() ? "" : " -L " + Quote(label);
    RunChecked("rm -f " + Quote(image) + " && truncate -s 2M " + Quote(image) +
               " && mkntfs -F -Q -q" + named + " " + Quote(image) + " >/dev/null 2>&1");
}

std::string SerialFolder(uint32_t serial) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4X-%.4X", serial >> 16, serial & 0xFFFF);
    return text;
}

std::vector<std::string> ImagesOf(const std::string& root, const Card& card) {
    std::vector<std::string> found;
    const fs::path base = fs::path(root) / card.label / SerialFolder(card.serial);
    // With an error code, a missing folder gives an empty list instead of an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        if (entry.path().extension() == ".ZVK") found.push_back(entry.path().string());
    }
    return Sorted(found);
}

std::vector<std::string> FileBackupsOf(const std::string& root, const Card& card, char letter) {
    std::vector<std::string> found;
    const fs::path base = fs::path(root) / card.label / SerialFolder(card.serial);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        const fs::path drive = entry.path() / std::string(1, letter);
        // The result is the inner folder named by the letter, not the backup folder around it.
        if (entry.is_directory() && fs::is_directory(drive)) found.push_back(drive.string());
    }
    return Sorted(found);
}

std::string CompareImage(const std::string& zvk, const std::string& card) {
    const testsupport::CommandResult r = Run("cmp -i 256:0 " + Quote(zvk) + " " + Quote(card));
    // The status keeps the result non-empty even if cmp fails without printing anything.
    return r.status == 0 ? "" : r.output + " (cmp status " + std::to_string(r.status) + ")";
}

std::string CompareTree(const std::string& card, const std::string& folder,
                        const std::string& scratch) {
    // Files left from an earlier extraction would show up as differences.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    // A card that a FUSE driver holds mounted may have the FAT's clean bits
    // cleared, which mtools refuses to read without this.
    RunChecked("LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 mcopy -s -n -m -i " + Quote(card) + " '::/*' " +
               Quote(scratch + "/"));
    const testsupport::CommandResult r = Run("diff -r " + Quote(scratch) + " " + Quote(folder));
    return r.status == 0 ? "" : r.output;
}

// The map yields keys in sorted order, not in the order the program saves them.
void WriteSettings(const std::string& folder, const std::map<std::string, std::string>& keys) {
    std::string text = "[ZELVAN]\r\n";
    for (const auto& [key, value] : keys) text.append(key).append("=").append(value).append("\r\n");
    testsupport::WriteFile(folder + "/ZVL12.ini", text);
}

void ReplaceDrive(const std::string& folder, char letter, const std::string& target) {
    const fs::path drives = fs::path(folder) / "drives";
    fs::create_directories(drives);
    // A symlink cannot be created over an existing name, so the link is made aside and renamed
    // into place. The letter is thus never missing in between. A leftover .new-link has to go
    // first or the creation would fail.
    const fs::path temp = drives / ".new-link";
    fs::remove(temp);
    fs::create_symlink(target, temp);
    fs::rename(temp, drives / (std::string(1, letter) + ":"));
}

// Takes away the link and not its target; a letter that is not linked is no error.
void RemoveDrive(const std::string& folder, char letter) {
    fs::remove(fs::path(folder) / "drives" / (std::string(1, letter) + ":"));
}

bool Sentinel::Sync(const Program& program) {
    // The first notice may come from a run nested in the single pump of a
    // backup still under way; the second comes only once that backup has
    // reached its end (or its next pump, where a change is held until then).
    for (int k = 0; k < 2; ++k) {
        // Counted before the drive changes, or a quick notice would already be in the count and
        // the wait would expect one more.
        const int before = program.Count(kNotFatNotice);
        // Carries on across calls, so image names and labels stay distinct; two rounds per
        // successful Sync.
        ++m_round;
        const std::string image = m_folder + "/sentinel" + std::to_string(m_round) + ".img";
        // mkntfs takes its serial from the clock: the label makes each one a change.
        MakeNtfsImage(image, "SENTINEL" + std::to_string(m_round));
        ReplaceDrive(m_folder, 'Z', image);
        if (!program.WaitFor(kNotFatNotice, before + 1)) return false;
    }
    return true;
}

}  // namespace e2etest
