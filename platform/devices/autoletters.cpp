#include "platform/devices/autoletters.h"

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hostfs.h"
#include "platform/profile/profile.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIdentities = "LETTERS";
constexpr const char* kTargets = "TARGETS";
constexpr char kFirstLetter = 'D';
constexpr uint32_t kValueBuffer = 1024;

std::string ReadKey(const ProfileSession& file, const char* section, const std::string& key) {
    char buffer[kValueBuffer];
    file.GetPrivateProfileStringA(section, key.c_str(), "", buffer, kValueBuffer);
    return buffer;
}

std::string EntryName(char letter) {
    return std::string(1, letter) + ":";
}

std::string LinkText(const std::string& path) {
    std::error_code ec;
    const fs::path to = fs::read_symlink(path, ec);
    return ec ? std::string() : to.string();
}

// A kernel name (/dev/loop4, /dev/sdb) is handed on to whatever device comes
// next; a /dev/disk/by-id name follows its own disk and goes with it.
bool IsKernelName(const std::string& target) {
    return target.find("/dev/") != std::string::npos &&
           target.find("/dev/disk/") == std::string::npos;
}

bool Present(const std::string& identity, const std::vector<RemovableDisk>& disks) {
    return std::any_of(disks.begin(), disks.end(),
                       [&](const RemovableDisk& disk) { return disk.identity == identity; });
}

bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    const fs::path ca = fs::weakly_canonical(a, ea);
    const fs::path cb = fs::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

}  // namespace

AutoLetters::AutoLetters(DriveMap map, std::string file, DiskScanOptions options)
    : m_map(std::move(map)), m_file(std::move(file)), m_options(std::move(options)) {
    // Once: later the file changes only through Save, from what is held here.
    Load();
}

void AutoLetters::Update() {
    Assign(ScanRemovableDisks(m_options));
}

void AutoLetters::Assign(const std::vector<RemovableDisk>& disks) {
    m_changed = false;
    DropStale(disks);
    for (const RemovableDisk& disk : disks) Place(disk);
    if (m_changed) Save();
}

void AutoLetters::Load() {
    const ProfileSession file(m_file);
    m_usable = !file.tooLarge();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string key(1, letter);
        Given given{ReadKey(file, kIdentities, key), ReadKey(file, kTargets, key)};
        if (!given.identity.empty()) m_given[letter] = std::move(given);
    }
}

void AutoLetters::Save() {
    ProfileSession file(m_file);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string key(1, letter);
        const auto given = m_given.find(letter);
        const bool held = given != m_given.end();
        // A letter given up is written empty, which reads as none.
        if (!held && ReadKey(file, kIdentities, key).empty()) continue;
        file.WritePrivateProfileStringA(kIdentities, key.c_str(),
                                        held ? given->second.identity.c_str() : "");
        file.WritePrivateProfileStringA(kTargets, key.c_str(),
                                        held ? given->second.target.c_str() : "");
    }
    // Without the file the letters are given again next time; nothing else is lost.
    (void)file.Save();
}

bool AutoLetters::IsOurs(char letter) const {
    const auto given = m_given.find(letter);
    const std::optional<std::string> entry = m_map.EntryPath(letter);
    return given != m_given.end() && entry && LinkText(*entry) == given->second.target;
}

bool AutoLetters::LeadsTo(char letter, const RemovableDisk& disk) const {
    const std::optional<std::string> entry = m_map.EntryPath(letter);
    if (!entry) return false;
    struct stat st {};
    if (stat(entry->c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
        return st.st_rdev == disk.device ||
               std::find(disk.parts.begin(), disk.parts.end(), st.st_rdev) != disk.parts.end();
    }
    return SamePath(*entry, disk.target);
}

// Our entries that the user changed are the user's now; ours that lead to
// another disk than the one they were made for (a kernel name handed on) go,
// and so does ours on a kernel name whose disk is not there now: the next
// device on that name (an image attached from elsewhere) is not the one the
// letter was given for. The letter stays kept for the disk's return.
void AutoLetters::DropStale(const std::vector<RemovableDisk>& disks) {
    for (auto it = m_given.begin(); it != m_given.end();) {
        const char letter = it->first;
        if (m_map.EntryPath(letter) && !IsOurs(letter)) {
            it = m_given.erase(it);
            m_changed = true;
            continue;
        }
        if (IsKernelName(it->second.target) && !Present(it->second.identity, disks)) {
            Unlink(letter);
        }
        for (const RemovableDisk& disk : disks) {
            if (disk.identity != it->second.identity && LeadsTo(letter, disk)) Unlink(letter);
        }
        ++it;
    }
}

void AutoLetters::Place(const RemovableDisk& disk) {
    const std::optional<char> given = GivenLetter(disk.identity);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter == given || !LeadsTo(letter, disk)) continue;
        // The user's own entry names the disk: ours gives way.
        if (given) {
            if (IsOurs(*given)) Unlink(*given);
            m_given.erase(*given);
            m_changed = true;
        }
        return;
    }
    if (given && m_map.EntryPath(*given)) {
        // Ours, made for this disk; it follows the disk to a new name.
        if (m_given[*given].target != disk.target) Link(*given, disk, true);
        return;
    }
    const std::optional<char> letter = given ? given : FreeLetter();
    if (letter) Link(*letter, disk, false);
}

std::optional<char> AutoLetters::GivenLetter(const std::string& identity) const {
    for (const auto& [letter, given] : m_given) {
        if (given.identity == identity) return letter;
    }
    return std::nullopt;
}

// A letter with no entry and kept for no disk that is away; failing that,
// one that is kept for a disk that is away.
std::optional<char> AutoLetters::FreeLetter() const {
    for (bool keptToo : {false, true}) {
        for (char letter = kFirstLetter; letter <= 'Z'; ++letter) {
            if (!m_map.EntryPath(letter) && (keptToo || !m_given.contains(letter))) return letter;
        }
    }
    return std::nullopt;
}

// A new entry never takes the place of one the user made meanwhile; ours is
// replaced in one step through a temporary name.
void AutoLetters::Link(char letter, const RemovableDisk& disk, bool replaceOurs) {
    static_cast<void>(MakeDirectory(m_map.folder()));
    const std::string entry = m_map.folder() + "/" + EntryName(letter);
    const std::string temporary = m_map.folder() + "/." + EntryName(letter) + "new";
    const std::string& made = replaceOurs ? temporary : entry;
    if (replaceOurs) unlink(temporary.c_str());
    if (symlink(disk.target.c_str(), made.c_str()) != 0) return;
    if (replaceOurs && rename(temporary.c_str(), entry.c_str()) != 0) {
        unlink(temporary.c_str());
        return;
    }
    m_given[letter] = Given{disk.identity, disk.target};
    m_changed = true;
}

void AutoLetters::Unlink(char letter) {
    if (!IsOurs(letter)) return;
    const std::optional<std::string> entry = m_map.EntryPath(letter);
    if (entry) unlink(entry->c_str());
}

}  // namespace platform
