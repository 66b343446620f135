// The image copy of the backup beside dd (track-sized blocks, fsync) and cp + sync,
// on FAT32 volumes of 256 MiB and 1 GiB, each size in its own process so that its
// peak resident size is its own. Prints throughputs, ratios and peak RSS.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/zlv12dlg.h"
#include "bench/support/benchtools.h"
#include "bench/support/benchwindow.h"
#include "drives/volumedevice.h"
#include "platform/hostfs.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDrive = 'E' - 'A';

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double TimeCommand(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (!Sh(command)) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return Seconds(start);
}

uint32_t TrackBytesOfDrive() {
    // Called with the bench folder current, as the program is started.
    const platform::DriveMap map = platform::DriveMap::In(platform::CurrentDirectory());
    VolumeHandle device = OpenVolumeDevice(map, kDrive, VolumeMode::Read);
    DISK_GEOMETRY g{};
    const bool ok = device && GetDiskGeometry(device, &g);
    CloseVolumeDevice(device);
    return ok ? static_cast<uint32_t>(TrackBytes(g)) : 0;
}

// One volume size, in a folder of its own that holds the drive map.
int BenchOneSize(uint64_t mib, const std::string& dir) {
    fs::create_directories(dir);
    fs::current_path(dir);
    const std::string volume = dir + "/card.img";
    // Real data under the file system, so no read is served from a hole.
    Sh("head -c " + std::to_string(mib) + "M /dev/urandom > " + Quote(volume));
    Sh("mkfs.fat -F 32 -n BENCH -i 0BE4C401 " + Quote(volume) + " >/dev/null");
    fs::create_directories(dir + "/drives");
    fs::create_symlink(volume, dir + "/drives/E:");
    const uint32_t track = TrackBytesOfDrive();
    if (track == 0) {
        std::fprintf(stderr, "no geometry for the bench volume\n");
        return 1;
    }
    const double bytes = static_cast<double>(mib) * 1024 * 1024;
    Sh("cat " + Quote(volume) + " > /dev/null");  // same cache state for every peer

    // Each round runs the peers in a rotated order, each after a sync so that no
    // write-back of the previous one is charged to it; the best time counts.
    constexpr int kRounds = 6;
    double dd = 1e9, ours = 1e9, cp = 1e9;
    int result = 1;
    const std::string ddLine = "dd if=" + Quote(volume) + " of=" + Quote(dir + "/dd.out") +
                               " bs=" + std::to_string(track) + " conv=fsync status=none";
    const std::string cpLine = "cp " + Quote(volume) + " " + Quote(dir + "/cp.out") + " && sync";
    RunInBenchWindow([&](CMonitorDlg& window) {
        window.m_backupRoot = dir + "/root";
        window.m_imageSettleMs = 0;
        const std::function<void()> peers[] = {
            [&] {
                dd = std::min(dd, TimeCommand(ddLine));
                fs::remove(dir + "/dd.out");
            },
            [&] {
                const auto start = std::chrono::steady_clock::now();
                result &= window.BackupImage(kDrive);
                ours = std::min(ours, Seconds(start));
                Sh("chmod -R u+w " + Quote(dir + "/root") + " && rm -rf " + Quote(dir + "/root"));
            },
            [&] {
                cp = std::min(cp, TimeCommand(cpLine));
                fs::remove(dir + "/cp.out");
            }};
        for (int round = 0; round < kRounds; ++round) {
            for (int k = 0; k < 3; ++k) {
                Sh("sync");
                peers[(round + k) % 3]();
            }
        }
    });
    const long rss = PeakRssKiB();

    std::printf("%5llu MiB  track %u B  result %d  best of %d\n",
                static_cast<unsigned long long>(mib), track, result, kRounds);
    std::printf("  dd   %8.1f MB/s\n", bytes / dd / 1e6);
    std::printf("  ours %8.1f MB/s  ratio to dd %.3f (goal >= 0.95)  to cp+sync %.3f\n",
                bytes / ours / 1e6, dd / ours, cp / ours);
    std::printf("  cp   %8.1f MB/s\n", bytes / cp / 1e6);
    std::printf("  peak RSS %ld KiB\n", rss);
    fs::remove(volume);
    return result == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--one") {
        return BenchOneSize(std::strtoull(argv[2], nullptr, 10), argv[3]);
    }
    // A work folder on the disk to measure (default under /tmp).
    std::string base = (argc > 1 ? std::string(argv[1]) : std::string("/tmp")) + "/zlvbench.XXXXXX";
    if (mkdtemp(base.data()) == nullptr) return 1;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int status = 0;
    for (uint64_t mib : {256u, 1024u}) {
        const std::string dir = base + "/" + std::to_string(mib);
        const std::string one = Quote(self) + " --one " + std::to_string(mib) + " " + Quote(dir);
        status |= std::system(one.c_str());
    }
    fs::remove_all(base);
    return status == 0 ? 0 : 1;
}
