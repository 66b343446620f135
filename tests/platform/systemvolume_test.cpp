// Which volumes the system uses, from made-up mount and swap tables over the
// machine's real block devices.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "platform/devices/systemvolume.h"
#include "tests/support/testsupport.h"

namespace {

using platform::SystemUse;

struct Case {
    const char* name;
    const char* node;       // the device looked at
    const char* mountedAt;  // a mount of it in the table, or none
    bool swap;              // listed as an active swap
    SystemUse::Kind kind;
    // The mount point for a mount, the device node for swap, and empty for None.
    const char* where;
};

// A line as in /proc/self/mountinfo. Device 7:0 at /var gives "36 25 7:0 / /var rw,relatime
// shared:1 - vfat /dev/x rw". The source /dev/x is the same for every device, so only the numbers
// tie the line to one.
std::string MountLine(dev_t device, const std::string& point) {
    return "36 25 " + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + " / " +
           point + " rw,relatime shared:1 - vfat /dev/x rw\n";
}

TEST(SystemVolume, IsToldByItsMountsAndSwaps) {
    const Case cases[] = {
        {"removable at /boot/efi", "/dev/loop0", "/boot/efi", false, SystemUse::SystemMount,
         "/boot/efi"},
        {"removable at /", "/dev/loop0", "/", false, SystemUse::SystemMount, "/"},
        {"removable at /var", "/dev/loop0", "/var", false, SystemUse::SystemMount, "/var"},
        {"removable as swap", "/dev/loop0", nullptr, true, SystemUse::Swap, "/dev/loop0"},
        {"removable elsewhere", "/dev/loop0", "/media/card", false, SystemUse::None, ""},
        {"removable below /home", "/dev/loop0", "/home/me/card", false, SystemUse::None, ""},
        {"not mounted", "/dev/loop0", nullptr, false, SystemUse::None, ""},
        {"fixed disk elsewhere", "/dev/vda", "/srv/data", false, SystemUse::FixedDisk, "/srv/data"},
        {"fixed disk not mounted", "/dev/vda", nullptr, false, SystemUse::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st {};
        // The device numbers come from a real node, so a case whose node is missing or no block
        // device is logged and passed over. The loop goes on with the next case.
        if (stat(c.node, &st) != 0 || !S_ISBLK(st.st_mode)) {
            GTEST_LOG_(INFO) << c.node << " is not here: " << c.name << " skipped";
            continue;
        }
        testsupport::TempDir dir;
        // Without a mount the table is an empty file, not a missing one.
        testsupport::WriteFile(dir / "mountinfo",
                               c.mountedAt ? MountLine(st.st_rdev, c.mountedAt) : std::string());
        // The heading is there even when no swap is listed, as in /proc/swaps. The swap is named
        // by its node and not by its numbers, unlike the mount above.
        testsupport::WriteFile(dir / "swaps",
                               std::string("Filename Type Size Used Priority\n") +
                                   (c.swap ? std::string(c.node) + " partition 1024 0 -2\n" : ""));
        const SystemUse use = platform::SystemUseOf(st.st_rdev, dir / "mountinfo", dir / "swaps");
        EXPECT_EQ(use.kind, c.kind);
        EXPECT_EQ(use.where, c.where);
    }
}

}  // namespace
