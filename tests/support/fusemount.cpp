#include "tests/support/fusemount.h"

#include <filesystem>
#include <stdexcept>

#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/testsupport.h"

namespace testsupport {

std::string FuseMountUnavailableReason() {
    if (std::string why = LoopUnavailableReason(); !why.empty()) return why;
    if (access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing";
    if (!HaveCommand("fusefat")) return "fusefat is not installed";
    return "";
}

FuseMount::FuseMount(const std::string& image, const std::string& folder, bool blockDevice)
    : m_loop(std::make_unique<LoopDevice>(image)), m_folder(folder) {
    std::filesystem::create_directories(folder);
    RunChecked("fusefat -o rw+," + std::string(blockDevice ? "blkdev," : "") + "fsname=" +
               Quote(m_loop->path()) + " " + Quote(m_loop->path()) + " " + Quote(folder));
    m_mounted = true;
}

FuseMount::~FuseMount() {
    Unmount();
}

void FuseMount::Unmount() {
    if (!m_mounted) return;
    m_mounted = false;
    // fusefat writes back on its way out; the lazy form never leaves a test hanging.
    if (umount(m_folder.c_str()) != 0) umount2(m_folder.c_str(), MNT_DETACH);
    // Its process may still be writing back: the image is judged once it ended.
    for (int tries = 0; tries < 100; ++tries) {
        if (Run("pgrep -f -- " + Quote("fusefat.* " + m_folder + "$")).status != 0) return;
        usleep(50000);
    }
}

}  // namespace testsupport
