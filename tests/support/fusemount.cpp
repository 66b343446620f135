/*
 * Mounts a FAT image through a loop device and fusefat, and can keep a device open from a child
 * process. FuseMount attaches the loop device first, has PartitionNode see to the partition's node
 * if that is what gets mounted, and only then runs fusefat on the path that applies. Teardown runs
 * the other way: the destructor unmounts before the members let go of the node and then the loop
 * device.
 */
#include "tests/support/fusemount.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/testsupport.h"

namespace testsupport {

std::string FuseMountUnavailableReason() {
    if (std::string why = LoopUnavailableReason(); !why.empty()) return why;
    if (access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing";
    if (!HaveCommand("fusefat")) return "fusefat is not installed";
    return "";
}

PartitionNode::PartitionNode(const std::string& loop) : m_path(loop + "p1") {
    // A node that is already there is left alone, and m_made stays false so that the destructor
    // does not remove it.
    if (std::filesystem::exists(m_path)) return;
    const std::string name = std::filesystem::path(loop).filename();
    // For "/dev/loop3" the node is "/dev/loop3p1" and this is "/sys/block/loop3/loop3p1/dev".
    const std::string dev = "/sys/block/" + name + "/" + name + "p1/dev";
    // The kernel's scan at attach time has been seen to add nothing, and partx's now and then.
    for (int tries = 0; tries < 20 && !std::filesystem::exists(dev); ++tries) {
        Run("partx -a " + Quote(loop) + "; partx -u " + Quote(loop));
        usleep(100000);
    }
    const std::string numbers = std::filesystem::exists(dev) ? ReadFile(dev) : "";
    unsigned maj = 0, min = 0;
    // The file holds "major:minor", for example "259:4"; an empty string, when sysfs never showed
    // the partition, fails the scan as well.
    if (std::sscanf(numbers.c_str(), "%u:%u", &maj, &min) != 2) {
        throw std::runtime_error("no partition of " + loop);
    }
    // devtmpfs may have made it meanwhile.
    if (mknod(m_path.c_str(), S_IFBLK | 0600, makedev(maj, min)) == 0) {
        m_made = true;
    } else if (errno != EEXIST) {
        throw std::runtime_error("no node for the partition of " + loop);
    }
}

PartitionNode::~PartitionNode() {
    if (m_made) unlink(m_path.c_str());
}

FuseMount::FuseMount(const std::string& image, const std::string& folder, FuseVolume volume,
                     bool blockDevice, bool namesDevice)
    : m_loop(std::make_unique<LoopDevice>(image, volume == FuseVolume::FirstPartition)),
      m_folder(folder) {
    std::filesystem::create_directories(folder);
    if (volume == FuseVolume::FirstPartition) {
        m_node = std::make_unique<PartitionNode>(m_loop->path());
    }
    m_source = m_node ? m_node->path() : m_loop->path();
    const std::string named = namesDevice ? ",fsname=" + Quote(m_source) : "";
    RunChecked("fusefat -o rw+" + std::string(blockDevice ? ",blkdev" : "") + named + " " +
               Quote(m_source) + " " + Quote(folder));
    m_mounted = true;
}

FuseMount::~FuseMount() {
    Unmount();
}

void FuseMount::Unmount() {
    if (!m_mounted) return;
    // Cleared first, so the destructor's call does nothing after an explicit Unmount.
    m_mounted = false;
    // fusefat writes back on its way out; the lazy form never leaves a test hanging.
    if (umount(m_folder.c_str()) != 0) umount2(m_folder.c_str(), MNT_DETACH);
    // Its process may still be writing back: the image is judged once it ended.
    for (int tries = 0; tries < 100; ++tries) {
        // pgrep gives a non-zero status when no process matches. The pattern ends in this mount's
        // folder, so other fusefat mounts do not count; 100 tries of 50 ms give up after about
        // five seconds.
        if (Run("pgrep -f -- " + Quote("fusefat.* " + m_folder + "$")).status != 0) return;
        usleep(50000);
    }
}

DeviceHolderProcess::DeviceHolderProcess(const std::string& device) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("no pipe");
    m_pid = fork();
    if (m_pid == 0) {
        const int fd = open(device.c_str(), O_RDONLY);
        const char opened = fd >= 0 ? 1 : 0;
        // One byte tells the parent how the open went, so the constructor returns only once the
        // device is held.
        if (write(ready[1], &opened, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    // With the parent's write end closed, read returns 0 instead of blocking if the child dies
    // before it writes.
    close(ready[1]);
    char opened = 0;
    const bool told = read(ready[0], &opened, 1) == 1;
    close(ready[0]);
    if (!told || opened != 1) throw std::runtime_error("cannot hold " + device);
}

DeviceHolderProcess::~DeviceHolderProcess() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    // Waiting leaves no zombie and ensures that the child, and with it its hold on the device, is
    // gone on return.
    waitpid(m_pid, nullptr, 0);
}

}  // namespace testsupport
