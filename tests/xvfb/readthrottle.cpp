/*
 * Slows a block device's reads for chosen processes through a version 1 blkio cgroup made below
 * the process's own. The constructor finds that group, makes a child folder and writes the
 * device's rule into it. A step that fails leaves its cause in m_reason, and Add then refuses. The
 * destructor moves the remaining processes back before it removes the folder.
 */
#include "tests/xvfb/readthrottle.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/testsupport.h"

namespace xvfbtest {
namespace {

constexpr const char* kHierarchy = "/sys/fs/cgroup/blkio";

// The test's own blkio cgroup, from /proc/self/cgroup; empty when it has none.
std::string OwnGroup() {
    std::istringstream in(testsupport::ReadFile("/proc/self/cgroup"));
    for (std::string line; std::getline(in, line);) {
        const size_t controllers = line.find(':');
        const size_t path = line.find(':', controllers + 1);
        if (path == std::string::npos) continue;
        // Commas at both ends let blkio match only as a whole name: "4:cpu,blkio:/a" gives
        // ",cpu,blkio," and then the folder /sys/fs/cgroup/blkio/a.
        const std::string names = "," + line.substr(controllers + 1, path - controllers - 1) + ",";
        if (names.find(",blkio,") == std::string::npos) continue;
        const std::string below = line.substr(path + 1);
        return below == "/" ? std::string(kHierarchy) : kHierarchy + below;
    }
    return {};
}

bool WriteControl(const std::string& file, const std::string& value) {
    std::ofstream out(file);
    // The flush makes the write happen now, so that a value the kernel refuses shows in the
    // stream's state.
    out << value << std::flush;
    return static_cast<bool>(out);
}

}  // namespace

ReadThrottle::ReadThrottle(const std::string& device, uint64_t bytesPerSecond)
    : m_home(OwnGroup()) {
    struct stat st {};
    if (stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        m_reason = device + " is no block device";
        return;
    }
    if (m_home.empty() || !std::filesystem::exists(m_home + "/cgroup.procs")) {
        m_reason = "no blkio cgroup to throttle reads in";
        return;
    }
    static std::atomic<int> made{0};
    const std::string folder =
        m_home + "/zelvan-test-" + std::to_string(getpid()) + "-" + std::to_string(++made);
    std::error_code error;
    if (!std::filesystem::create_directory(folder, error)) {
        m_reason = "cannot make the cgroup " + folder;
        return;
    }
    // Set before the rule is written, so the destructor also removes a folder whose limit was
    // refused.
    m_folder = folder;
    const std::string rule = std::to_string(major(st.st_rdev)) + ":" +
                             std::to_string(minor(st.st_rdev)) + " " +
                             std::to_string(bytesPerSecond);
    if (!WriteControl(m_folder + "/blkio.throttle.read_bps_device", rule)) {
        m_reason = "the blkio cgroup takes no read limit";
    }
}

ReadThrottle::~ReadThrottle() {
    if (m_folder.empty()) return;
    std::istringstream in(testsupport::ReadFile(m_folder + "/cgroup.procs"));
    // The kernel takes one pid per write, and rmdir fails while the group holds a process.
    for (std::string pid; std::getline(in, pid);) WriteControl(m_home + "/cgroup.procs", pid);
    rmdir(m_folder.c_str());
}

bool ReadThrottle::Add(pid_t pid) const {
    return m_reason.empty() && WriteControl(m_folder + "/cgroup.procs", std::to_string(pid));
}

}  // namespace xvfbtest
