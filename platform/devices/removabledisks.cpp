/*
 * Builds the list of removable whole disks from sysfs, udev's records and the mount and swap
 * tables, all read below one root folder. ScanRemovableDisks first collects the disks with their
 * partitions, then the devices the running system stands on, widened by name through device-mapper
 * and md layers. Each disk is then tested against both, and only those that pass get an identity
 * and a target. Nothing is kept between calls. A file that cannot be opened reads as an empty
 * string, so a missing attribute mostly fails a comparison instead of raising an error.
 */
#include "platform/devices/removabledisks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <sys/sysmacros.h>

#include "platform/block/mountpoints.h"
#include "platform/block/sysfs.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The path has to begin with a slash. A root of "/" is stripped to nothing, so "/sys/block" stays
// as it is, while "/tmp/t/" gives "/tmp/t/sys/block".
std::string Join(const std::string& root, const std::string& path) {
    std::string base = root;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

// Gives "" for a file that cannot be opened, just as for an empty one; callers cannot tell the two
// apart.
std::string FirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// udev's record of a device: its "E:KEY=VALUE" lines.
std::map<std::string, std::string> UdevProperties(const std::string& root, const std::string& dev) {
    std::map<std::string, std::string> properties;
    std::ifstream in(Join(root, "/run/udev/data/b" + dev));
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        // The first '=' ends the key, so a value may hold more of them. For "E:ID_BUS=usb" eq is 8
        // and the key is the 6 characters from index 2. The prefix check comes first and puts eq
        // at 2 or later, so eq - 2 cannot wrap.
        if (line.starts_with("E:") && eq != std::string::npos) {
            properties[line.substr(2, eq - 2)] = line.substr(eq + 1);
        }
    }
    return properties;
}

// partNames and disk.parts are filled in step: the same index in both means the same partition.
struct DiskEntry {
    fs::path folder;
    RemovableDisk disk;
    std::vector<std::string> partNames;
};

std::vector<DiskEntry> ReadDisks(const std::string& root) {
    std::vector<DiskEntry> disks;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened yields an empty range, so a
    // tree without sys/block gives no disks instead of an exception.
    for (const fs::directory_entry& e : fs::directory_iterator(Join(root, "/sys/block"), ec)) {
        DiskEntry entry;
        entry.folder = e.path();
        entry.disk.name = e.path().filename().string();
        entry.disk.device = ParseDeviceNumber(FirstLine(e.path() / "dev"));
        for (const fs::directory_entry& p : fs::directory_iterator(e.path(), ec)) {
            // A disk's folder also holds subfolders such as "queue" and "holders"; only a
            // partition's folder has a "partition" file in it.
            if (!fs::exists(p.path() / "partition", ec)) continue;
            entry.disk.parts.push_back(ParseDeviceNumber(FirstLine(p.path() / "dev")));
            entry.partNames.push_back(p.path().filename().string());
        }
        disks.push_back(std::move(entry));
    }
    // Directory order is unspecified; sorting makes the result the same from scan to scan. The
    // order is that of plain strings, so "sdaa" comes before "sdb".
    std::sort(disks.begin(), disks.end(),
              [](const DiskEntry& a, const DiskEntry& b) { return a.disk.name < b.disk.name; });
    return disks;
}

// The devices (by number or by name) that the running system stands on.
struct SystemDevices {
    std::set<uint64_t> numbers;
    std::set<std::string> names;
};

// Mounts are recorded by device number and swaps by name, because that is what each table gives;
// SystemNames later brings the two together.
SystemDevices ReadSystemDevices(const std::string& root) {
    SystemDevices system;
    for (const BlockMount& m : BlockMounts(Join(root, "/proc/self/mountinfo"))) {
        if (m.point == "/" || m.point == "/boot" || m.point == "/boot/efi" || m.point == "/efi") {
            system.numbers.insert(m.device);
        }
    }
    std::ifstream swaps(Join(root, "/proc/swaps"));
    std::string line;
    std::getline(swaps, line);  // the heading
    // The extraction takes the first column and the getline drops the rest of the row, so the next
    // round starts at the next row's name.
    for (std::string name; swaps >> name && std::getline(swaps, line);) {
        std::error_code ec;
        // On the running system a link such as /dev/mapper/swap is followed to its kernel name,
        // "dm-1", the form sysfs uses. Under another root the name is taken as written, since
        // following it would lead into the running machine's own /dev. When the link cannot be
        // followed, its own last component is used.
        const fs::path real = root == "/" ? fs::canonical(name, ec) : fs::path(name);
        system.names.insert((ec ? fs::path(name) : real).filename().string());
    }
    return system;
}

// Adds the disks and partitions that a device-mapper or md device named here
// is made of, down to the bottom.
void AddLowerLayers(const std::string& root, std::set<std::string>& names) {
    std::vector<std::string> open(names.begin(), names.end());
    while (!open.empty()) {
        const std::string name = open.back();
        open.pop_back();
        std::error_code ec;
        const fs::path slaves = Join(root, "/sys/class/block/" + name + "/slaves");
        for (const fs::directory_entry& s : fs::directory_iterator(slaves, ec)) {
            // Only a name not seen before goes on the work list, so a device shared by several
            // upper layers is walked once and the loop ends. With "dm-0" on "sda3", "sda3" is
            // added here and later matches the partition names of "sda".
            if (names.insert(s.path().filename().string()).second) {
                open.push_back(s.path().filename().string());
            }
        }
    }
}

// One match is enough, on the disk itself or on one of its partitions, by name or by number. A
// number of 0 does not match, so an entry without a usable device number can only be caught by its
// name.
bool HoldsSystem(const DiskEntry& d, const SystemDevices& system) {
    auto named = [&](const std::string& n) { return system.names.contains(n); };
    auto numbered = [&](uint64_t n) { return n != 0 && system.numbers.contains(n); };
    return named(d.disk.name) || numbered(d.disk.device) ||
           std::any_of(d.partNames.begin(), d.partNames.end(), named) ||
           std::any_of(d.disk.parts.begin(), d.disk.parts.end(), numbered);
}

// Names of the system's mounted devices, with what they are made of.
std::set<std::string> SystemNames(const std::string& root, const std::vector<DiskEntry>& disks,
                                  const SystemDevices& system) {
    std::set<std::string> names = system.names;
    std::error_code ec;
    // This folder lists partitions beside whole disks, so a root mounted from a partition or a dm
    // device gets its kernel name here. The name is needed because the walk to the lower layers
    // goes by name.
    for (const fs::directory_entry& e :
         fs::directory_iterator(Join(root, "/sys/class/block"), ec)) {
        if (system.numbers.contains(ParseDeviceNumber(FirstLine(e.path() / "dev")))) {
            names.insert(e.path().filename().string());
        }
    }
    for (const DiskEntry& d : disks) {
        if (system.numbers.contains(d.disk.device)) names.insert(d.disk.name);
    }
    // Has to come last: the walk starts from the names collected so far, and one added after it
    // would not be followed down.
    AddLowerLayers(root, names);
    return names;
}

bool IsCardSlot(const DiskEntry& d) {
    const std::string type = FirstLine(d.folder / "device" / "type");
    return d.disk.name.starts_with("mmcblk") && (type == "SD" || type == "MMC");
}

// Compares text only and resolves no links. In "/img" or "/img/", "/img/a.img" lies inside, but
// "/img2/a.img" does not, because the character after the prefix must be a slash. An empty folder
// contains nothing, which keeps loop devices out by default.
bool InFolder(const std::string& path, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return !folder.empty() && path.size() > folder.size() && path.starts_with(folder) &&
           (folder == "/" || path[folder.size()] == '/');
}

// Counts as removable; loop devices only when asked for, and only attached.
bool CountsAsRemovable(const DiskEntry& d, const std::map<std::string, std::string>& udev,
                       const DiskScanOptions& options) {
    // Loop devices are settled here whatever their removable flag says. A size of "0" marks one
    // with no image attached.
    if (d.disk.name.starts_with("loop")) {
        return FirstLine(d.folder / "size") != "0" &&
               InFolder(FirstLine(d.folder / "loop" / "backing_file"), options.loopFolder);
    }
    // Must stand before the flag is read: optical drives report themselves as removable too.
    if (d.disk.name.starts_with("sr")) return false;
    const auto bus = udev.find("ID_BUS");
    // Any one sign is enough. USB hard disks usually carry a removable flag of 0, so the bus has
    // to be asked as well.
    return FirstLine(d.folder / "removable") == "1" ||
           (bus != udev.end() && bus->second == "usb") || IsCardSlot(d);
}

// The slot for a card in an SD/MMC host (the cards change, the slot stays),
// else the device's serial, else where it is plugged in.
std::string IdentityOf(const DiskEntry& d, const std::map<std::string, std::string>& udev) {
    // The prefix tells which kind of value follows, so a serial and a path with the same text stay
    // different identities. The kernel name is the last resort, as it can change when disks are
    // found in another order.
    if (d.disk.name.starts_with("loop")) {
        return "loop:" + FirstLine(d.folder / "loop" / "backing_file");
    }
    const auto path = udev.find("ID_PATH");
    const auto serial = udev.find("ID_SERIAL");
    if (IsCardSlot(d) && path != udev.end()) return "path:" + path->second;
    if (serial != udev.end() && !serial->second.empty()) return "serial:" + serial->second;
    if (path != udev.end() && !path->second.empty()) return "path:" + path->second;
    return "name:" + d.disk.name;
}

// The disk's /dev/disk/by-id name, which follows the device wherever it is
// plugged in; its /dev node where it has none (loop devices, no udev).
std::string TargetOf(const std::string& root, const std::string& name) {
    std::vector<std::string> found;
    std::error_code ec;
    const std::string byId = Join(root, "/dev/disk/by-id");
    for (const fs::directory_entry& e : fs::directory_iterator(byId, ec)) {
        const fs::path to = fs::read_symlink(e.path(), ec);
        // The links read like "../../sdb", so only the last component is compared, and it must
        // match whole: a link to "sdb1" is not taken for "sdb".
        if (!ec && to.filename() == name) found.push_back(e.path().filename().string());
    }
    // The names by bus and serial read best; worldwide names come last.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        // false sorts before true, so "usb-Stick" comes before "wwn-0x5"; within each group the
        // names go alphabetically, and the choice does not depend on directory order.
        return std::pair(a.starts_with("wwn-"), a) < std::pair(b.starts_with("wwn-"), b);
    });
    return found.empty() ? Join(root, "/dev/" + name) : byId + "/" + found.front();
}

}  // namespace

std::vector<RemovableDisk> ScanRemovableDisks(const DiskScanOptions& options) {
    const std::vector<DiskEntry> disks = ReadDisks(options.root);
    const SystemDevices system = ReadSystemDevices(options.root);
    // Joins the mounted numbers with the widened names. HoldsSystem needs this set, not the plain
    // one, to reject a disk that the system reaches only through a mapped device.
    SystemDevices held;
    held.names = SystemNames(options.root, disks, system);
    held.numbers = system.numbers;
    std::vector<RemovableDisk> found;
    for (const DiskEntry& d : disks) {
        // udev files its block device records under "b" and these two numbers: a device 8:16 has
        // the record "b8:16".
        const std::string dev =
            std::to_string(major(d.disk.device)) + ":" + std::to_string(minor(d.disk.device));
        const std::map<std::string, std::string> udev = UdevProperties(options.root, dev);
        if (!CountsAsRemovable(d, udev, options) || HoldsSystem(d, held)) continue;
        RemovableDisk disk = d.disk;
        disk.identity = IdentityOf(d, udev);
        disk.target = TargetOf(options.root, disk.name);
        found.push_back(std::move(disk));
    }
    return found;
}

}  // namespace platform
