// The image copy of the backup beside dd (track-sized blocks, fsync) and cp + sync,
// on FAT32 volumes of 256 MiB and 1 GiB (ZLV_BENCH_MIB="1024,4096" for others),
// each size in its own process so that its peak resident size is its own.
// Medians of paired rounds (ZLV_BENCH_ROUNDS, default 5), warm and, as root,
// cold (caches dropped before every run). Prints throughputs, ratios and peak RSS.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/zlv12dlg.h"
#include "bench/support/benchtools.h"
#include "bench/support/benchwindow.h"
#include "drives/volumedevice.h"
#include "platform/host/hostfs.h"

namespace fs = std::filesystem;

namespace {

using benchtools::DropCaches;
using benchtools::Median;
using benchtools::RatioText;
using benchtools::Seconds;
using benchtools::TimeCommand;

constexpr int kDrive = 'E' - 'A';

uint32_t TrackBytesOfDrive() {
    // Called with the bench folder current, as the program is started.
    const platform::DriveMap map = platform::DriveMap::In(platform::CurrentDirectory());
    VolumeHandle device = OpenVolumeDevice(map, kDrive, VolumeMode::Read);
    DISK_GEOMETRY g{};
    const bool ok = device && GetDiskGeometry(device, &g);
    CloseVolumeDevice(device);
    return ok ? static_cast<uint32_t>(TrackBytes(g)) : 0;
}

struct Samples {
    std::vector<double> dd, ours, cp;
};

std::string RateText(double bytes, const std::vector<double>& seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%8.1f MB/s (%.1f-%.1f)", bytes / Median(seconds) / 1e6,
                  bytes / *std::max_element(seconds.begin(), seconds.end()) / 1e6,
                  bytes / *std::min_element(seconds.begin(), seconds.end()) / 1e6);
    return text;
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
    const char* rounds = std::getenv("ZLV_BENCH_ROUNDS");
    const int kRounds = rounds != nullptr && *rounds != '\0' ? std::max(1, std::atoi(rounds)) : 5;
    const std::string ddLine = "dd if=" + Quote(volume) + " of=" + Quote(dir + "/dd.out") +
                               " bs=" + std::to_string(track) + " conv=fsync status=none";
    const std::string cpLine = "cp " + Quote(volume) + " " + Quote(dir + "/cp.out") + " && sync";
    int result = 1;
    RunInBenchWindow([&](CMonitorDlg& window) {
        window.m_backupRoot = dir + "/root";
        window.m_imageSettleMs = 0;
        for (bool cold : {false, true}) {
            if (cold && geteuid() != 0) continue;
            Samples s;
            // Before every run: a sync, so that no write-back of the previous
            // one is charged to it, and the same cache state for every peer.
            auto prepare = [&] {
                if (cold) {
                    DropCaches();
                } else {
                    Sh("sync; cat " + Quote(volume) + " > /dev/null");
                }
            };
            const std::function<void()> peers[] = {[&] {
                                                       s.dd.push_back(TimeCommand(ddLine));
                                                       fs::remove(dir + "/dd.out");
                                                   },
                                                   [&] {
                                                       const auto start =
                                                           std::chrono::steady_clock::now();
                                                       result &= window.BackupImage(kDrive);
                                                       s.ours.push_back(Seconds(start));
                                                       Sh("chmod -R u+w " + Quote(dir + "/root") +
                                                          " && rm -rf " + Quote(dir + "/root"));
                                                   },
                                                   [&] {
                                                       s.cp.push_back(TimeCommand(cpLine));
                                                       fs::remove(dir + "/cp.out");
                                                   }};
            // Paired rounds, each in a rotated order.
            for (int round = 0; round < kRounds; ++round) {
                for (int k = 0; k < 3; ++k) {
                    prepare();
                    peers[(round + k) % 3]();
                }
            }
            std::printf("%5llu MiB %s  track %u B  result %d  median of %d paired rounds\n",
                        static_cast<unsigned long long>(mib), cold ? "cold" : "warm", track, result,
                        kRounds);
            std::printf("  dd conv=fsync %s\n", RateText(bytes, s.dd).c_str());
            std::printf("  cp + sync     %s\n", RateText(bytes, s.cp).c_str());
            std::printf("  ours          %s\n", RateText(bytes, s.ours).c_str());
            std::printf("  ratio to dd %s (goal >= 0.95)  to cp+sync %s\n",
                        RatioText(s.dd, s.ours).c_str(), RatioText(s.cp, s.ours).c_str());
            std::fflush(stdout);
        }
    });
    std::printf("  peak RSS %ld KiB\n", PeakRssKiB());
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
    // ZLV_BENCH_MIB: the volume sizes, e.g. "1024,4096".
    std::vector<uint64_t> sizes;
    const char* chosen = std::getenv("ZLV_BENCH_MIB");
    for (std::string list = chosen != nullptr ? chosen : "256,1024"; !list.empty();) {
        const size_t comma = list.find(',');
        sizes.push_back(std::strtoull(list.substr(0, comma).c_str(), nullptr, 10));
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
    }
    for (uint64_t mib : sizes) {
        const std::string dir = base + "/" + std::to_string(mib);
        const std::string one = Quote(self) + " --one " + std::to_string(mib) + " " + Quote(dir);
        status |= std::system(one.c_str());
    }
    fs::remove_all(base);
    return status == 0 ? 0 : 1;
}
