/*
 * Builds FAT volumes inside image files with mtools and reads them back through mcopy, diff,
 * fsck.fat and xxhsum. Files reach an image through a scratch file on the host filled by Pattern,
 * and the listing helpers turn host folders into sorted, comparable values. All state lives in the
 * image and the host folders, so the order of calls matters: a folder has to exist in the image
 * before anything is put below it.
 */
#include "tests/backup/filebackup_volume.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include <sys/stat.h>

#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::Quote;
using testsupport::Run;
using testsupport::RunChecked;

namespace filebackuptest {

namespace {

std::string Image(const std::string& image) {
    return "-i " + Quote(image) + " ";
}

// The scratch file takes the last part of the path as its name and is removed afterwards, so work
// must exist.
void AddFile(const std::string& image, const std::string& work, const std::string& path,
             uint64_t size) {
    const std::string host = work + "/" + fs::path(path).filename().string();
    testsupport::WriteFile(host, Pattern(path, size));
    testsupport::McopyInto(image, host, "::/" + path);
    fs::remove(host);
}

}  // namespace

std::string Pattern(const std::string& seed, uint64_t size) {
    std::string bytes(size, '\0');
    // A xorshift state of zero would stay zero for ever, so the lowest bit is set. The hash needs
    // to agree only within one run of the program.
    uint64_t x = std::hash<std::string>{}(seed) | 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<char>(x >> 32);
    }
    return bytes;
}

void BuildVolume(const std::string& image, const std::string& work,
                 const std::vector<Entry>& entries) {
    fs::create_directories(work);
    for (const Entry& e : entries) {
        if (e.size == kFolder) {
            testsupport::MmdInto(image, "::/" + e.path);
        } else {
            AddFile(image, work, e.path, static_cast<uint64_t>(e.size));
        }
        if (!e.attributes.empty()) {
            // The attributes stay unquoted so that "+h +s" reaches mattrib as two arguments.
            RunChecked("mattrib " + Image(image) + e.attributes + " " + Quote("::/" + e.path));
        }
    }
}

uint64_t FreeBytes(const std::string& image) {
    auto r = Run("mdir " + Image(image) + "::/ | grep \"bytes free\"");
    std::string digits;
    // mdir groups the digits with spaces, so "1 457 664 bytes free" is joined to 1457664. Without
    // any digits the result is 0.
    for (char c : r.output) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits.empty() ? 0 : std::stoull(digits);
}

void AddFragmentedFile(const std::string& image, const std::string& work, const std::string& name) {
    // Gap, blocker, filler that leaves a small tail; the file must take the gap and the tail.
    const uint64_t quarter = FreeBytes(image) / 4;
    // The limit also keeps the filler size below from wrapping: with quarter at 16384, about 32768
    // bytes remain after two files, more than the 16384 subtracted.
    if (quarter < 16384) throw std::runtime_error("no room to fragment a file on " + image);
    AddFile(image, work, "GAP.TMP", quarter);
    AddFile(image, work, "BLOCK.TMP", quarter);
    AddFile(image, work, "FILL.TMP", FreeBytes(image) - 16384);
    RunChecked("mdel " + Image(image) + "::/GAP.TMP");
    // With 1048576 bytes free, the gap is 262144 and the tail 16384. The file needs 270336, so it
    // overflows the gap by 8192 bytes and must continue behind the blocker.
    AddFile(image, work, name, quarter + 8192);
    RunChecked("mdel " + Image(image) + "::/BLOCK.TMP ::/FILL.TMP");
}

void Extract(const std::string& image, const std::string& outDir) {
    fs::create_directories(outDir);
    // On an empty volume the wildcard below would match nothing and mcopy would fail; -a makes
    // hidden entries count as content.
    if (Run("mdir -a -b " + Image(image) + "::/ | grep -q .").status != 0) return;  // empty
    // The pattern is in single quotes so that mtools expands it and not the shell.
    RunChecked("mcopy -s -m -n -i " + Quote(image) + " '::/*' " + Quote(outDir + "/"));
}

std::string DiffTrees(const std::string& a, const std::string& b) {
    auto r = Run("diff -r " + Quote(a) + " " + Quote(b));
    // The status is added so that the result is not empty even when diff fails without output.
    return r.status == 0 ? "" : r.output + " (status " + std::to_string(r.status) + ")";
}

std::string FsckProblems(const std::string& image) {
    auto r = Run("fsck.fat -n " + Quote(image));
    return r.status == 0 ? "" : r.output;
}

ListCheck XxhsumCheckAll(const std::string& dir) {
    ListCheck check;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().extension() != ".xxh128") continue;
        ++check.lists;
        // The lists name their files relative to their own folder, hence the cd.
        auto r = Run("cd " + Quote(e.path().parent_path()) + " && xxhsum -c " +
                     Quote(e.path().filename()) + " 2>&1");
        // A later success does not erase an earlier failure. With no list found the status stays
        // 0, so callers must look at lists too.
        if (r.status != 0) check.status = r.status;
        check.output += r.output;
    }
    return check;
}

namespace {

std::vector<std::string> List(const std::string& dir, bool folders) {
    std::vector<std::string> out;
    // A folder that was never created counts as empty; the iterator would throw on it.
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_directory() == folders) out.push_back(fs::relative(e.path(), dir).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<std::string> ListFiles(const std::string& dir) {
    return List(dir, false);
}
std::vector<std::string> ListFolders(const std::string& dir) {
    return List(dir, true);
}

std::map<std::string, int64_t> FileTimes(const std::string& dir) {
    std::map<std::string, int64_t> out;
    for (const auto& rel : ListFiles(dir)) {
        struct stat st {};
        // A file that cannot be read here is left out of the map, so a comparison shows it as
        // missing.
        if (stat((fs::path(dir) / rel).c_str(), &st) == 0) out[rel] = st.st_mtime;
    }
    return out;
}

std::string OnlyEntry(const std::string& dir) {
    std::vector<std::string> names;
    if (fs::is_directory(dir)) {
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    }
    return names.size() == 1 ? names[0] : "";
}

}  // namespace filebackuptest
