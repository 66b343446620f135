// Which disks get letters by themselves, read from a made-up system tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/devices/removabledisks.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::WriteFile;

// The files of sys/, dev/, run/udev and proc/ that the scan reads.
class FakeSystem {
  public:
    // Starts with a tree in which no disk is in use: the only mount is proc, and the swap list has
    // a heading but no entry. Mount and Swap add their lines to these two files.
    explicit FakeSystem(std::string root) : m_root(std::move(root)) {
        fs::create_directories(m_root + "/sys/block");
        fs::create_directories(m_root + "/proc/self");
        WriteFile(m_root + "/proc/self/mountinfo",
                  "22 28 0:21 / /proc rw,relatime - proc proc rw\n");
        WriteFile(m_root + "/proc/swaps", "Filename\tType\tSize\tUsed\tPriority\n");
    }
    // The fields hold the text that goes into the files. Each has a default, so a case may stop
    // after the last field it needs.
    struct Disk {
        std::string name = "";
        std::string dev = "";
        std::string removable = "0";
        // Counted in 512-byte sectors: 31260672 of them make 16005464064 bytes, a 16 GB stick.
        std::string size = "31260672";
        std::map<std::string, std::string> udev = {};
        std::string deviceType = "";   // device/type, as an SD/MMC host gives it
        std::string backingFile = "";  // loop/backing_file
        std::vector<std::pair<std::string, std::string>> parts = {};  // name, dev
    };
    void Add(const Disk& d) {
        const std::string folder = m_root + "/sys/block/" + d.name;
        fs::create_directories(folder);
        WriteFile(folder + "/dev", d.dev + "\n");
        WriteFile(folder + "/removable", d.removable + "\n");
        WriteFile(folder + "/size", d.size + "\n");
        if (!d.deviceType.empty()) {
            fs::create_directories(folder + "/device");
            WriteFile(folder + "/device/type", d.deviceType + "\n");
        }
        // A loop device gets this file even with no image attached; it then holds just a line end,
        // as for loop5 below.
        if (!d.backingFile.empty() || d.name.starts_with("loop")) {
            fs::create_directories(folder + "/loop");
            WriteFile(folder + "/loop/backing_file", d.backingFile + "\n");
        }
        for (const auto& [part, dev] : d.parts) {
            const fs::path partFolder = fs::path(folder) / part;
            fs::create_directories(partFolder);
            WriteFile(partFolder / "dev", dev + "\n");
            WriteFile(partFolder / "partition", "1\n");
        }
        std::string record;
        // Gives one line for each property, such as E:ID_BUS=usb, in a file named after the device
        // number: 8:16 becomes b8:16.
        for (const auto& [key, value] : d.udev) {
            record.append("E:").append(key).append("=").append(value).append("\n");
        }
        if (!record.empty()) {
            fs::create_directories(m_root + "/run/udev/data");
            WriteFile(m_root + "/run/udev/data/b" + d.dev, record);
        }
    }
    // Two steps up from dev/disk/by-id lead to dev, so ../../sdb stays inside the made-up tree. No
    // dev/sdb is created there, so the link dangles and can be matched only by the path it holds.
    void ById(const std::string& name, const std::string& kernelName) {
        fs::create_directories(m_root + "/dev/disk/by-id");
        fs::create_symlink("../../" + kernelName, m_root + "/dev/disk/by-id/" + name);
    }
    // The source field is a bare x, so the device number is what connects the mount with a disk.
    void Mount(const std::string& dev, const std::string& point) {
        Append("/proc/self/mountinfo", "30 1 " + dev + " / " + point + " rw - vfat x rw\n");
    }
    void Swap(const std::string& path) {
        Append("/proc/swaps", path + "\tpartition\t1048572\t0\t-2\n");
    }
    // A device-mapper device made of `lower`, as sys/class/block shows it.
    void Mapper(const std::string& name, const std::string& dev, const std::string& lower) {
        // Written under sys/class/block only, so the mapper device is not among the disks of
        // sys/block. Creating the slaves entry also creates the folder that the dev file needs.
        const std::string folder = m_root + "/sys/class/block/" + name;
        fs::create_directories(folder + "/slaves/" + lower);
        WriteFile(folder + "/dev", dev + "\n");
    }

  private:
    void Append(const std::string& file, const std::string& line) {
        WriteFile(m_root + file, testsupport::ReadFile(m_root + file) + line);
    }
    std::string m_root;
};

// A stick that the scan accepts as it stands. The cases that expect it to be refused change only
// what surrounds it, its mounts, swap or mapper.
const FakeSystem::Disk kStick{"sdb",
                              "8:16",
                              "1",
                              "31260672",
                              {{"ID_BUS", "usb"},
                               {"ID_SERIAL", "Kingfast_Stick_0401-0:0"},
                               {"ID_PATH", "pci-0000:00:14.0-usb-0:2:1.0-scsi-0:0:0:0"}},
                              "",
                              "",
                              {{"sdb1", "8:17"}}};

// Derives another stick from kStick. ID_PATH is carried over unchanged, so two such sticks share
// the path and differ by serial.
FakeSystem::Disk Stick(const std::string& name, const std::string& dev, const std::string& serial) {
    FakeSystem::Disk d = kStick;
    d.name = name;
    d.dev = dev;
    d.udev["ID_SERIAL"] = serial;
    // The partition takes the next minor number: sdc at 8:32 gets sdc1 at 8:33.
    d.parts = {{name + "1", dev.substr(0, dev.find(':')) + ":" +
                                std::to_string(std::stoi(dev.substr(dev.find(':') + 1)) + 1)}};
    return d;
}

struct Expected {
    std::string name;
    std::string identity;
    std::string target;  // below the root
    size_t parts;
};

// build fills the tree before the scan. An empty loopFolder leaves loop devices out, and an empty
// expected list means that no disk may be found.
struct RuleCase {
    const char* name;
    std::function<void(FakeSystem&)> build;
    std::string loopFolder;
    std::vector<Expected> expected;
};

class Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rule, GivesLettersToTheRemovableDisksOnly) {
    const RuleCase& c = GetParam();
    testsupport::TempDir dir;
    FakeSystem system(dir.path());
    c.build(system);
    platform::DiskScanOptions options;
    options.root = dir.path();
    options.loopFolder = c.loopFolder;
    const std::vector<platform::RemovableDisk> found = platform::ScanRemovableDisks(options);
    // A mismatch has to end the test here, since the loop uses one index for both lists. Comparing
    // by index also fixes the order in which disks are reported.
    ASSERT_EQ(found.size(), c.expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].name, c.expected[i].name);
        EXPECT_EQ(found[i].identity, c.expected[i].identity);
        EXPECT_EQ(found[i].target, dir.path() + c.expected[i].target);
        EXPECT_EQ(found[i].parts.size(), c.expected[i].parts);
    }
}

const std::string kStickId = "serial:Kingfast_Stick_0401-0:0";
const std::string kStickById = "/dev/disk/by-id/usb-Kingfast_Stick_0401-0:0";

// Two links lead to the disk and one to its partition. The expected target is the usb- name, not
// the wwn- one and not the -part1 link, which reaches the partition alone.
void StickWithLinks(FakeSystem& s) {
    s.Add(kStick);
    s.ById("usb-Kingfast_Stick_0401-0:0", "sdb");
    s.ById("usb-Kingfast_Stick_0401-0:0-part1", "sdb1");
    s.ById("wwn-0x5000000000000001", "sdb");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rule,
    ::testing::Values(
        RuleCase{
            "PartitionedUsbStickByItsById", StickWithLinks, "", {{"sdb", kStickId, kStickById, 1}}},
        RuleCase{"UsbDiskWithoutTheRemovableFlag",
                 [](FakeSystem& s) {
                     // The flag says fixed, but the bus is usb, and the disk still counts. With no
                     // by-id link, the target is the plain dev node.
                     FakeSystem::Disk d = kStick;
                     d.removable = "0";
                     d.parts.clear();
                     s.Add(d);
                 },
                 "",
                 {{"sdb", kStickId, "/dev/sdb", 0}}},
        RuleCase{
            "SdCardInAHostSlotKnownByTheSlot",
            [](FakeSystem& s) {
                // The removable flag is 0, and the type SD speaks for the card. The identity is
                // the path although a serial exists: the serial belongs to the card, while the
                // path stays when another card goes into the slot.
                s.Add({"mmcblk0",
                       "179:0",
                       "0",
                       "15523840",
                       {{"ID_SERIAL", "0x8a2b11c0"}, {"ID_PATH", "platform-fe320000.mmc"}},
                       "SD",
                       "",
                       {{"mmcblk0p1", "179:1"}}});
                s.ById("mmc-SC16G_0x8a2b11c0", "mmcblk0");
            },
            "",
            {{"mmcblk0", "path:platform-fe320000.mmc", "/dev/disk/by-id/mmc-SC16G_0x8a2b11c0", 1}}},
        RuleCase{"CardReaderSlotWithNoMedium",
                 [](FakeSystem& s) {
                     // A size of 0 means an empty slot, which is still reported, with no
                     // partitions.
                     s.Add({"sdc",
                            "8:32",
                            "1",
                            "0",
                            {{"ID_BUS", "usb"}, {"ID_SERIAL", "Generic_Reader_0815-0:1"}}});
                 },
                 "",
                 {{"sdc", "serial:Generic_Reader_0815-0:1", "/dev/sdc", 0}}},
        RuleCase{
            "InternalDisk",
            [](FakeSystem& s) {
                // One disk is on ata and the other has no udev record; neither has the removable
                // flag, a usb bus or the SD type.
                s.Add(
                    {"sda", "8:0", "0", "976773168", {{"ID_BUS", "ata"}, {"ID_SERIAL", "Disk_1"}}});
                s.Add({"nvme0n1", "259:0", "0", "976773168", {}, "", "", {{"nvme0n1p1", "259:1"}}});
            },
            "",
            {}},
        RuleCase{"StickHoldingTheRootFileSystem",
                 [](FakeSystem& s) {
                     s.Add(kStick);
                     // 8:17 is only the partition sdb1, yet the whole disk has to be left out.
                     s.Mount("8:17", "/");
                 },
                 "",
                 {}},
        RuleCase{"StickHoldingBoot",
                 [](FakeSystem& s) {
                     s.Add(kStick);
                     s.Mount("8:17", "/boot");
                 },
                 "",
                 {}},
        RuleCase{"StickHoldingTheSwap",
                 [](FakeSystem& s) {
                     s.Add(kStick);
                     // Swap is listed by path, so sdb1 has to be traced to sdb without a device
                     // number.
                     s.Swap("/dev/sdb1");
                 },
                 "",
                 {}},
        RuleCase{"StickUnderAnEncryptedRoot",
                 [](FakeSystem& s) {
                     s.Add(kStick);
                     // The root is on 254:0, which is no partition of the stick. The slaves entry
                     // leads from dm-0 to sdb1, and from there it is one more step to sdb.
                     s.Mapper("dm-0", "254:0", "sdb1");
                     s.Mount("254:0", "/");
                 },
                 "",
                 {}},
        RuleCase{"StickWithAnOrdinaryMount",
                 [](FakeSystem& s) {
                     s.Add(kStick);
                     // The same device number as in the refused cases above; only the mount point
                     // differs.
                     s.Mount("8:17", "/media/user/STICK");
                 },
                 "",
                 {{"sdb", kStickId, "/dev/sdb", 1}}},
        RuleCase{"LoopDeviceByDefault",
                 [](FakeSystem& s) {
                     s.Add({"loop3", "7:3", "0", "4096", {}, "", "/srv/cards/a.img"});
                 },
                 "",
                 {}},
        RuleCase{"LoopDeviceWithItsImageInTheFolder",
                 [](FakeSystem& s) {
                     s.Add({"loop3", "7:3", "0", "4096", {}, "", "/srv/cards/a.img"});
                     // This path begins with /srv/cards but not with /srv/cards/, so a comparison
                     // that dropped the final slash would let it in.
                     s.Add({"loop4", "7:4", "0", "4096", {}, "", "/srv/cardsmore/b.img"});
                     s.Add({"loop5", "7:5", "0", "0", {}, "", ""});
                 },
                 "/srv/cards/",
                 {{"loop3", "loop:/srv/cards/a.img", "/dev/loop3", 0}}},
        RuleCase{"OpticalDrive",
                 [](FakeSystem& s) {
                     // The removable flag is 1 here, so that flag alone must not be enough.
                     s.Add({"sr0", "11:0", "1", "0", {{"ID_BUS", "ata"}}});
                 },
                 "",
                 {}},
        RuleCase{"TwoSticksAtOnce",
                 [](FakeSystem& s) {
                     // Only the serials keep these two identities apart, and sdb is expected ahead
                     // of sdc.
                     s.Add(Stick("sdb", "8:16", "Kingfast_Stick_0401-0:0"));
                     s.Add(Stick("sdc", "8:32", "Kingfast_Stick_0402-0:0"));
                 },
                 "",
                 {{"sdb", kStickId, "/dev/sdb", 1},
                  {"sdc", "serial:Kingfast_Stick_0402-0:0", "/dev/sdc", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
