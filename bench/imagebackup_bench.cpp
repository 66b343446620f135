// The image copy of the backup beside the durable writes of the same bytes:
// dd (track-sized blocks, conv=fsync), cp + sync and fio's sequential write
// with a closing fsync, from a volume file and, as root, from a loop device
// over it; and beside the disk's part of any copy (the source read alone, and
// read while fio writes: printed, not peers of the goal). FAT32 volumes of
// 256 MiB and 1 GiB by default, each size in its own process so that its peak
// resident size is its own. Paired rounds in a rotated order, warm and, as
// root, cold (caches dropped before every run). Prints throughputs, each
// peer's ratio and the goal: ours at least level with the fastest peer of
// each round. Not part of ctest.
//
//   imagebackup_bench [WORKDIR] [--rounds=N] [--mib=256,1024]
//
// The environment's ZLV_BENCH_ROUNDS and ZLV_BENCH_MIB give the same.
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

using benchtools::Bound;
using benchtools::DropCaches;
using benchtools::Median;
using benchtools::PairedRatios;
using benchtools::PrintGoal;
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
    std::vector<double> ours, dd, cp, fio, read, both;
};

std::string RateText(double bytes, const std::vector<double>& seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%8.1f MB/s (%.1f-%.1f)", bytes / Median(seconds) / 1e6,
                  bytes / *std::max_element(seconds.begin(), seconds.end()) / 1e6,
                  bytes / *std::min_element(seconds.begin(), seconds.end()) / 1e6);
    return text;
}

// The source linked as drive E:, or "" where there is no such source here.
std::string LinkSource(const std::string& dir, const std::string& volume, bool loop) {
    std::string source = volume;
    if (loop) {
        if (geteuid() != 0 || !Sh("losetup -f --show " + Quote(volume) + " > " +
                                  Quote(dir + "/loop") + " 2>/dev/null")) {
            return "";
        }
        source = benchtools::ReadLine(dir + "/loop");
    }
    fs::remove(dir + "/drives/E:");
    fs::create_symlink(source, dir + "/drives/E:");
    return source;
}

struct Peers {
    std::string dd, cp, fio;
    // The source read alone, nothing written; and read while fio writes as
    // many bytes: with the two at once the disk does what any copy must.
    std::string read, both;
};

Peers PeerLines(const std::string& source, const std::string& dir, uint32_t track, uint64_t mib) {
    const std::string fio =
        "fio --name=durable --filename=" + Quote(dir + "/peer.out") +
        " --rw=write --bs=1M --ioengine=psync --end_fsync=1 --size=" + std::to_string(mib) +
        "M --output=/dev/null";
    // A block device the way ours reads it, past the page cache.
    const std::string read = "dd if=" + Quote(source) + " of=/dev/null bs=1M status=none" +
                             (source.rfind("/dev/", 0) == 0 ? " iflag=direct" : "");
    return {"dd if=" + Quote(source) + " of=" + Quote(dir + "/peer.out") +
                " bs=" + std::to_string(track) + " conv=fsync status=none",
            "cp " + Quote(source) + " " + Quote(dir + "/peer.out") + " && sync", fio, read,
            read + " & " + fio + "; wait"};
}

bool PrintRun(const char* what, bool cold, double bytes, const Samples& s, int result) {
    std::printf("  from %s, %s, result %d, %zu paired rounds\n", what, cold ? "cold" : "warm",
                result, s.ours.size());
    std::printf("    dd conv=fsync %s  ratio to ours %s\n", RateText(bytes, s.dd).c_str(),
                benchtools::RatioText(s.dd, s.ours).c_str());
    std::printf("    cp + sync     %s  ratio to ours %s\n", RateText(bytes, s.cp).c_str(),
                benchtools::RatioText(s.cp, s.ours).c_str());
    std::printf("    fio, fsync    %s  ratio to ours %s\n", RateText(bytes, s.fio).c_str(),
                benchtools::RatioText(s.fio, s.ours).c_str());
    std::printf("    ours          %s\n", RateText(bytes, s.ours).c_str());
    std::printf("    read alone    %s  ratio to ours %s\n", RateText(bytes, s.read).c_str(),
                benchtools::RatioText(s.read, s.ours).c_str());
    std::printf("    read + fio    %s  ratio to ours %s (the two at once)\n",
                RateText(bytes, s.both).c_str(), benchtools::RatioText(s.both, s.ours).c_str());
    // No copy takes less than its reads: were its writes free, it could stand
    // this far over the best peer; the two at once show what writes cost beside them.
    const benchtools::Range bound =
        benchtools::RangeOf(PairedRatios(benchtools::BestPerRound({s.dd, s.cp, s.fio}), s.read));
    std::printf("  BOUND best of dd/cp/fio over the read alone %.2fx (%.2f-%.2f): level %s\n",
                bound.median, bound.min, bound.max,
                bound.median >= 1.0 ? "reachable with free writes" : "out of reach");
    const std::string goal = std::string("image from ") + what + (cold ? " cold" : " warm") +
                             ", best of dd/cp/fio over ours";
    const bool met =
        PrintGoal(goal, PairedRatios(benchtools::BestPerRound({s.dd, s.cp, s.fio}), s.ours),
                  Bound::AtLeast, 1.0);
    std::fflush(stdout);
    return met;
}

// Every runner once a round, the order rotated from round to round; before
// every run a sync, so that no write-back of the previous one is charged to
// it, and the same cache state for every runner.
Samples RunRounds(CMonitorDlg& window, const std::string& dir, const std::string& source,
                  const Peers& peers, bool cold, int rounds, int& result) {
    Samples s;
    auto prepare = [&] {
        if (cold) {
            DropCaches();
        } else {
            Sh("sync; cat " + Quote(source) + " > /dev/null");
        }
    };
    auto peer = [&](const std::string& line, std::vector<double>& out) {
        out.push_back(TimeCommand(line));
        fs::remove(dir + "/peer.out");
    };
    const std::function<void()> runs[] = {
        [&] { peer(peers.dd, s.dd); },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            result &= window.BackupImage(kDrive);
            s.ours.push_back(Seconds(start));
            Sh("chmod -R u+w " + Quote(dir + "/root") + " && rm -rf " + Quote(dir + "/root"));
        },
        [&] { peer(peers.cp, s.cp); },
        [&] { peer(peers.fio, s.fio); },
        [&] { s.read.push_back(TimeCommand(peers.read)); },
        [&] { peer(peers.both, s.both); }};
    constexpr int kRuns = sizeof runs / sizeof runs[0];
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < kRuns; ++k) {
            prepare();
            runs[(round + k) % kRuns]();
        }
    }
    return s;
}

// One volume size, in a folder of its own that holds the drive map.
int BenchOneSize(uint64_t mib, const std::string& dir, int rounds) {
    fs::create_directories(dir + "/drives");
    fs::current_path(dir);
    const std::string volume = dir + "/card.img";
    // Real data under the file system, so no read is served from a hole.
    Sh("head -c " + std::to_string(mib) + "M /dev/urandom > " + Quote(volume));
    Sh("mkfs.fat -F 32 -n BENCH -i 0BE4C401 " + Quote(volume) + " >/dev/null");
    const double bytes = static_cast<double>(mib) * 1024 * 1024;
    std::printf("%5llu MiB volume\n", static_cast<unsigned long long>(mib));
    int result = 1;
    bool met = true;
    for (bool loop : {false, true}) {
        const std::string source = LinkSource(dir, volume, loop);
        if (source.empty()) {
            std::printf("  from a loop device: skipped (needs root and a free loop device)\n");
            continue;
        }
        const uint32_t track = TrackBytesOfDrive();
        if (track == 0) {
            std::fprintf(stderr, "no geometry for the bench volume\n");
            return 1;
        }
        const Peers peers = PeerLines(source, dir, track, mib);
        RunInBenchWindow([&](CMonitorDlg& window) {
            window.m_backupRoot = dir + "/root";
            window.m_imageSettleMs = 0;
            for (bool cold : {false, true}) {
                if (cold && geteuid() != 0) continue;
                const Samples s = RunRounds(window, dir, source, peers, cold, rounds, result);
                met &= PrintRun(loop ? "a loop device" : "a file", cold, bytes, s, result);
            }
        });
        if (loop) Sh("losetup -d " + Quote(source));
    }
    std::printf("  peak RSS %ld KiB\n", PeakRssKiB());
    fs::remove(volume);
    return result == 1 && met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string rounds = benchtools::Setting(argc, argv, "rounds", "ZLV_BENCH_ROUNDS", "5");
    const std::vector<std::string> args = benchtools::Positional(argc, argv);
    if (args.size() == 4 && args[1] == "--one") {
        return BenchOneSize(std::strtoull(args[2].c_str(), nullptr, 10), args[3],
                            std::max(1, std::atoi(rounds.c_str())));
    }
    // A work folder on the disk to measure (default under /tmp).
    std::string base = (args.size() > 1 ? args[1] : std::string("/tmp")) + "/zlvbench.XXXXXX";
    if (mkdtemp(base.data()) == nullptr) return 1;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int status = 0;
    const std::string sizes = benchtools::Setting(argc, argv, "mib", "ZLV_BENCH_MIB", "256,1024");
    for (double mib : benchtools::NumberList(sizes)) {
        const std::string dir = base + "/" + std::to_string(static_cast<uint64_t>(mib));
        const std::string one = Quote(self) + " --rounds=" + rounds + " --one " +
                                std::to_string(static_cast<uint64_t>(mib)) + " " + Quote(dir);
        status |= std::system(one.c_str());
    }
    fs::remove_all(base);
    return status == 0 ? 0 : 1;
}
