/*
 * Finds out who else keeps a block device busy. The base is a walk over /proc that looks at each
 * other process's descriptors and passes on the numbers of the block devices among them.
 * OtherHoldersOf keeps those that overlap the device and adds what sysfs lists as stacked on it;
 * FuseMountDevice uses the same walk to find the daemon behind a mount point. A process that exits
 * or cannot be read just contributes nothing.
 */
#include "platform/devices/mountpoints.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/drivemap.h"

namespace platform {
namespace {

// The numeric entries of a folder: process ids under /proc, descriptors
// under /proc/PID/fd.
void ForEachNumber(const std::string& folder, const std::function<void(int)>& visit) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        // The whole name must be a number: "self", "." and "12a" are passed over, and the upper
        // bound keeps the cast to int exact.
        if (end != entry->d_name && *end == '\0' && number >= 0 && number <= INT_MAX) {
            visit(static_cast<int>(number));
        }
    }
    closedir(dir);
}

// The block devices the process has open.
std::vector<uint64_t> OpenBlockDevices(int pid) {
    std::vector<uint64_t> devices;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    ForEachNumber(fds, [&](int fd) {
        struct stat st {};
        // stat follows the descriptor's link to the open file. For a device node, st_rdev is the
        // device it stands for, while st_dev would be the file system the node lies on.
        if (stat((fds + "/" + std::to_string(fd)).c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            devices.push_back(st.st_rdev);
        }
    });
    return devices;
}

// The device itself, a partition on it, or the disk it lies on.
bool Overlaps(uint64_t held, uint64_t device) {
    // With a disk sda, sda1 overlaps sda in either order, but sda1 and sda2 do not overlap:
    // neither is the disk of the other.
    return held == device || DiskOfDevice(held) == device || DiskOfDevice(device) == held;
}

std::string ProgramName(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name.empty() ? "?" : name;
}

// Each process other than ours that has an overlapping device open.
void ForEachOtherProcess(const std::function<void(int, uint64_t)>& visit) {
    const int self = getpid();
    ForEachNumber("/proc", [&](int pid) {
        if (pid == self) return;
        for (uint64_t held : OpenBlockDevices(pid)) visit(pid, held);
    });
}

std::vector<std::string> Arguments(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    // Each argument ends in a zero byte, so "prog\0-o\0/mnt\0" gives three. Empty arguments are
    // kept, and a last one without its zero byte is taken to the end.
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\0', at);
        args.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    return args;
}

// Whether an argument of the process, taken from its own working folder, is
// the folder at `point`. By name alone: a stat of the mount's root would ask
// the daemon, which may not answer.
bool NamesFolder(int pid, const std::string& point) {
    std::error_code error;
    // If the link cannot be read, this stays empty; relative arguments then remain relative and
    // cannot equal an absolute mount point.
    const std::filesystem::path cwd =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
    const std::filesystem::path wanted = std::filesystem::path(point).lexically_normal();
    for (const std::string& arg : Arguments(pid)) {
        if (arg.empty() || arg.front() == '-') continue;
        std::filesystem::path named =
            (arg.front() == '/' ? std::filesystem::path(arg) : cwd / arg).lexically_normal();
        // Normalising keeps a trailing slash, so "/mnt/x/" would differ from "/mnt/x" without this
        // step.
        if (!named.has_filename()) named = named.parent_path();
        if (named == wanted) return true;
    }
    return false;
}

}  // namespace

std::vector<DeviceHolder> OtherHoldersOf(uint64_t device) {
    std::vector<DeviceHolder> holders;
    if (device == 0) return holders;
    ForEachOtherProcess([&](int pid, uint64_t held) {
        if (!Overlaps(held, device)) return;
        // A process's descriptors are visited in one run, so comparing with the last holder is
        // enough to list it once.
        if (!holders.empty() && holders.back().pid == pid) return;
        holders.push_back({ProgramName(pid), pid});
    });
    std::error_code error;
    const std::string stacked = DriveMap::SysfsBlockPath(device) + "/holders";
    for (const auto& entry : std::filesystem::directory_iterator(stacked, error)) {
        holders.push_back({entry.path().filename().string(), 0});
    }
    return holders;
}

std::vector<DeviceHolder> LastingHoldersOf(uint64_t device) {
    constexpr int kLooks = 10;
    constexpr useconds_t kPauseUs = 100000;
    std::vector<DeviceHolder> holders = OtherHoldersOf(device);
    // At most ten looks with nine pauses of 0.1 s between them, so a lasting holder costs about
    // 0.9 s and a free device no wait at all.
    for (int look = 1; look < kLooks && !holders.empty(); ++look) {
        usleep(kPauseUs);
        holders = OtherHoldersOf(device);
    }
    return holders;
}

std::string HoldersText(const std::vector<DeviceHolder>& holders) {
    std::string text;
    for (const DeviceHolder& holder : holders) {
        if (!text.empty()) text += "、";
        text += holder.name;
        if (holder.pid != 0) text += " (PID " + std::to_string(holder.pid) + ")";
    }
    return text;
}

uint64_t FuseMountDevice(const std::string& point) {
    uint64_t found = 0;
    ForEachOtherProcess([&](int pid, uint64_t held) {
        // The walk cannot be broken off, so the first match is kept, and testing found first
        // spares reading further command lines.
        if (found == 0 && NamesFolder(pid, point)) found = held;
    });
    return found;
}

}  // namespace platform
