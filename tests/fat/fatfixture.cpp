/*
 * Builds FAT images with mkfs.fat, fills them through mtools and reads or overwrites single
 * on-disk fields at computed offsets. Construction creates the image, links it as a drive, enters
 * its folder and caches the boot sector's geometry, which the offset calculations rest on. Image
 * contents are not cached: each access opens the file again and so sees what mtools or the engine
 * wrote in between. A timeout thread and a recursive copy walk complete the helpers.
 */
#include "tests/fat/fatfixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/drivefiles.h"
#include "tests/support/drivefiles.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::Quote;
using testsupport::Run;
using testsupport::RunChecked;

namespace fattest {
namespace {

// Reads a little-endian number: bytes 34 12 with width 2 give 0x1234. The cast to uint8_t stops
// bytes from 0x80 up being sign-extended into the higher bits, and at() throws when the field runs
// past the string.
uint32_t Le(const std::string& bytes, uint64_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + i))) << (8 * i);
    }
    return v;
}

std::string LeBytes(uint32_t v, int width) {
    std::string out;
    for (int i = 0; i < width; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
}

// The result has len bytes in every case; whatever lies past the end of the file stays zero.
std::string ReadAt(const std::string& path, uint64_t offset, size_t len) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string out(len, '\0');
    in.read(out.data(), static_cast<std::streamsize>(len));
    return out;
}

}  // namespace

// FAT32 needs at least 65525 clusters. 40000 KiB is 80000 sectors of 512 bytes, enough only with
// one sector per cluster, hence "-s 1"; two per cluster would give fewer than 40000.
const std::vector<FatKind>& AllKinds() {
    static const std::vector<FatKind> kinds{
        {"FAT12", 12, 1440, "-F 12"},
        {"FAT16", 16, 16384, "-F 16"},
        {"FAT32", 32, 40000, "-F 32 -s 1"},
    };
    return kinds;
}

const FatKind& Kind(int bits) {
    for (const FatKind& k : AllKinds()) {
        if (k.bits == bits) return k;
    }
    throw std::runtime_error("no such FAT kind");
}

// extraMkfs goes to the shell unquoted so that it can carry several options, while the label is
// quoted as one word. The image must exist before it is linked and its boot sector read. The time
// zone is set for the whole process and stays set after the drive is gone.
FatDrive::FatDrive(const FatKind& kind, const std::string& extraMkfs, const std::string& label)
    : m_kind(kind), m_image(m_tmp / "volume.img") {
    std::string cmd = "mkfs.fat -C " + Quote(m_image) + " " + std::to_string(kind.kib) + " " +
                      kind.mkfsOptions + " -i 1234ABCD " + extraMkfs;
    if (!label.empty()) cmd += " -n " + Quote(label);
    RunChecked(cmd + " >/dev/null");
    testsupport::LinkDrive(m_tmp.path(), 'E', m_image);
    // FAT stamps are local time; away from UTC a mix-up of the two shows.
    setenv("TZ", "JST-9", 1);
    tzset();
    m_cd = std::make_unique<testsupport::ScopedChdir>(m_tmp.path());
    ReadBootSector();
}

// Members are destroyed in reverse order of declaration, so m_cd ends before m_tmp, the folder it
// entered.
FatDrive::~FatDrive() = default;

void FatDrive::ReadBootSector() {
    std::string b = ReadAt(m_image, 0, 512);
    m_bytesPerSector = Le(b, 11, 2);
    m_sectorsPerCluster = Le(b, 13, 1);
    m_reserved = Le(b, 14, 2);
    m_fats = Le(b, 16, 1);
    m_rootEntries = Le(b, 17, 2);
    // The 16-bit count of sectors per FAT is zero on FAT32, which keeps a 32-bit count at offset
    // 36 instead.
    m_fatSectors = Le(b, 22, 2) ? Le(b, 22, 2) : Le(b, 36, 4);
}

std::string FatDrive::HostFile(const std::string& name, const std::string& content, int64_t mtime) {
    fs::create_directories(m_tmp / "host");
    std::string path = m_tmp / ("host/" + name);
    testsupport::WriteFile(path, content);
    timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
}

void FatDrive::Put(const std::string& content, const std::string& target, int64_t mtime) {
    std::string host = HostFile("put.bin", content, mtime);
    // "-m" carries the host file's modification time into the directory entry, and "-o" overwrites
    // an existing target without asking.
    RunChecked("LC_ALL=C.UTF-8 mcopy -o -m -i " + Quote(m_image) + " " + Quote(host) + " " +
               Quote(target));
}

void FatDrive::Mkdir(const std::string& dir) {
    RunChecked("LC_ALL=C.UTF-8 mmd -i " + Quote(m_image) + " " + Quote(dir));
}

void FatDrive::Attrib(const std::string& flags, const std::string& target) {
    RunChecked("LC_ALL=C.UTF-8 mattrib -i " + Quote(m_image) + " " + flags + " " + Quote(target));
}

testsupport::CommandResult FatDrive::Mtools(const std::string& command, bool cp932) const {
    std::string rc;
    if (cp932) {
        std::string rcPath = m_tmp / "mtoolsrc932";
        testsupport::WriteFile(rcPath, "default_codepage=932\n");
        rc = "MTOOLSRC=" + Quote(rcPath) + " ";
    }
    // "mdir -/ -b" becomes "mdir -i IMAGE -/ -b". The rest reaches the shell as it is, so callers
    // quote names with spaces themselves.
    size_t space = command.find(' ');
    std::string word = command.substr(0, space);
    std::string rest = space == std::string::npos ? "" : command.substr(space);
    return Run("LC_ALL=C.UTF-8 " + rc + word + " -i " + Quote(m_image) + rest);
}

bool FatDrive::FsckClean(std::string* output) const {
    auto r = Run("fsck.fat -n " + Quote(m_image));
    if (output) *output = r.output;
    return r.status == 0;
}

std::pair<uint64_t, uint64_t> FatDrive::FsckClusters() const {
    auto r = Run("fsck.fat -n " + Quote(m_image));
    std::smatch m;
    // A summary with "12/2847 clusters" gives {12, 2847}. The exit status is not looked at, so
    // damaged images can be counted too.
    if (!std::regex_search(r.output, m, std::regex("([0-9]+)/([0-9]+) clusters"))) {
        throw std::runtime_error("fsck.fat said: " + r.output);
    }
    return {std::stoull(m[1]), std::stoull(m[2])};
}

std::string FatDrive::Bytes() const {
    return testsupport::ReadFile(m_image);
}

void FatDrive::Patch(uint64_t offset, const std::string& bytes) const {
    std::fstream f(m_image, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("patch failed");
}

// Steps through everything behind the FATs in 32-byte slots, not just the root, so entries in
// subfolders are found as well. File data is scanned too, and a second match throws rather than
// let a test patch the wrong place. Attribute 0x0F marks a long-name slot and is skipped. The name
// must be padded to 11 bytes.
uint64_t FatDrive::ShortEntry(const std::string& name11) const {
    std::string all = Bytes();
    uint64_t data = RootOffset();
    uint64_t found = std::string::npos;
    for (uint64_t at = data; at + 32 <= all.size(); at += 32) {
        if (all.compare(at, 11, name11) == 0 && static_cast<uint8_t>(all[at + 11]) != 0x0F) {
            if (found != std::string::npos) throw std::runtime_error("short name twice: " + name11);
            found = at;
        }
    }
    if (found == std::string::npos) throw std::runtime_error("no short entry " + name11);
    return found;
}

uint32_t FatDrive::FirstCluster(uint64_t entry) const {
    std::string e = ReadAt(m_image, entry, 32);
    uint32_t high = m_kind.bits == 32 ? Le(e, 20, 2) : 0;
    return high << 16 | Le(e, 26, 2);
}

void FatDrive::SetFirstCluster(uint64_t entry, uint32_t cluster) const {
    Patch(entry + 26, LeBytes(cluster & 0xFFFF, 2));
    if (m_kind.bits == 32) Patch(entry + 20, LeBytes(cluster >> 16, 2));
}

void FatDrive::SetSize(uint64_t entry, uint32_t size) const {
    Patch(entry + 28, LeBytes(size, 4));
}

uint32_t FatDrive::FatEntry(uint32_t cluster) const {
    uint64_t fat = static_cast<uint64_t>(m_reserved) * m_bytesPerSector;
    if (m_kind.bits == 12) {
        // FAT12 packs two entries into three bytes: cluster 2 starts at byte 3 and uses the low 12
        // bits, cluster 3 starts at byte 4 and uses the high 12.
        uint32_t raw = Le(ReadAt(m_image, fat + cluster * 3 / 2, 2), 0, 2);
        return (cluster & 1) ? raw >> 4 : raw & 0xFFF;
    }
    int width = m_kind.bits / 8;
    uint32_t v = Le(ReadAt(m_image, fat + static_cast<uint64_t>(cluster) * width, width), 0, width);
    return m_kind.bits == 32 ? v & 0x0FFFFFFF : v;
}

void FatDrive::SetFatEntry(uint32_t cluster, uint32_t value) const {
    uint64_t fatBytes = static_cast<uint64_t>(m_fatSectors) * m_bytesPerSector;
    for (uint32_t copy = 0; copy < m_fats; ++copy) {
        uint64_t fat = static_cast<uint64_t>(m_reserved) * m_bytesPerSector + copy * fatBytes;
        if (m_kind.bits == 12) {
            uint64_t at = fat + cluster * 3 / 2;
            uint32_t raw = Le(ReadAt(m_image, at, 2), 0, 2);
            // The pair of bytes shares four bits with the neighbouring entry, which must survive.
            // With raw 0xABCD and value 0x123, an odd cluster gives 0x123D and an even one 0xA123.
            raw = (cluster & 1) ? (raw & 0x000F) | (value << 4) : (raw & 0xF000) | (value & 0xFFF);
            Patch(at, LeBytes(raw, 2));
        } else {
            int width = m_kind.bits / 8;
            Patch(fat + static_cast<uint64_t>(cluster) * width, LeBytes(value, width));
        }
    }
}

uint64_t FatDrive::RootOffset() const {
    return (static_cast<uint64_t>(m_reserved) + static_cast<uint64_t>(m_fats) * m_fatSectors) *
           m_bytesPerSector;
}

uint32_t FatDrive::RootCluster() const {
    return Le(ReadAt(m_image, 44, 4), 0, 4);
}

uint64_t FatDrive::ClusterOffset(uint32_t cluster) const {
    uint64_t rootBytes = static_cast<uint64_t>(m_rootEntries) * 32;
    // The fixed root folder is rounded up to whole sectors: 512 entries are 16384 bytes, or 32
    // sectors of 512. FAT32 has zero root entries, so its data begins at RootOffset. Cluster
    // numbers start at 2; a smaller one would wrap around.
    uint64_t rootSectors = (rootBytes + m_bytesPerSector - 1) / m_bytesPerSector;
    return RootOffset() + rootSectors * m_bytesPerSector +
           static_cast<uint64_t>(cluster - 2) * ClusterBytes();
}

uint32_t FatDrive::FsInfoFreeCount() const {
    uint32_t sector = Le(ReadAt(m_image, 48, 2), 0, 2);
    return Le(ReadAt(m_image, static_cast<uint64_t>(sector) * m_bytesPerSector + 488, 4), 0, 4);
}

void FatDrive::SetFsInfoNextFree(uint32_t cluster) const {
    uint32_t sector = Le(ReadAt(m_image, 48, 2), 0, 2);
    Patch(static_cast<uint64_t>(sector) * m_bytesPerSector + 492, LeBytes(cluster, 4));
}

struct Watchdog::State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

Watchdog::Watchdog(int seconds, std::string what) : m_state(std::make_unique<State>()) {
    State* s = m_state.get();
    s->thread = std::thread([s, seconds, what = std::move(what)] {
        std::unique_lock lock(s->mutex);
        // The predicate covers both a spurious wake-up and a finish that came before the wait
        // began.
        if (!s->done.wait_for(lock, std::chrono::seconds(seconds), [s] { return s->finished; })) {
            std::fprintf(stderr, "watchdog: %s did not finish in %d s\n", what.c_str(), seconds);
            // Ends the process without running destructors or exit handlers, which could block on
            // the hung step.
            std::_Exit(99);
        }
    });
}

Watchdog::~Watchdog() {
    {
        // The lock is released before the join, because the waiting thread needs it to wake. The
        // join must come before State is destroyed, as destroying a joinable std::thread
        // terminates the program.
        std::lock_guard lock(m_state->mutex);
        m_state->finished = true;
    }
    m_state->done.notify_all();
    m_state->thread.join();
}

// Both paths must end in their separator, since names are appended directly. Each level keeps its
// own search open while it descends, and the depth limit ends the recursion when damaged folders
// form a loop.
static void Walk(const std::string& src, const std::string& dst, int depth, int limit,
                 WalkResult& out) {
    if (depth > limit) {
        out.tooDeep = true;
        return;
    }
    platform::FindData entry;
    platform::SearchHandle search =
        testsupport::FindFirstFileA(testsupport::CurrentDriveMap(), src + "*", entry);
    if (!search) return;
    do {
        if (entry.name == "." || entry.name == "..") continue;
        if (entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
            out.listed.push_back(src + entry.name + "\\");
            fs::create_directory(dst + entry.name);
            Walk(src + entry.name + "\\", dst + entry.name + "/", depth + 1, limit, out);
            continue;
        }
        out.listed.push_back(src + entry.name);
        auto report = testsupport::CopyFileA(testsupport::CurrentDriveMap(), src + entry.name,
                                             dst + entry.name, false);
        // A copy that completes without being verified also counts as failed, and the walk goes on
        // to the next entry.
        if (!report || !report->verified) out.failed.push_back(src + entry.name);
    } while (testsupport::FindNextFileA(search, entry));
    testsupport::FindClose(search);
}

WalkResult CopyTreeLikeBackup(const std::string& driveFolder, const std::string& hostFolder,
                              int depthLimit) {
    WalkResult out;
    Walk(driveFolder, hostFolder, 0, depthLimit, out);
    return out;
}

int64_t LocalEpoch(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Leaves daylight saving to mktime, which uses the process time zone. Under the JST-9 set by
    // FatDrive, 1970-01-01 09:00:00 gives 0.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace fattest
