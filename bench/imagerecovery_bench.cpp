// The image recovery beside dd (track-sized blocks behind the header, fsync),
// onto an image file and onto a loop device, and its peak resident size for
// images of several sizes, each run in a process of its own so that its peak
// is its own. Beside ours: dd, cp + sync and fio's sequential write with a
// closing fsync of the same bytes, and dd followed by cmp of what it wrote
// (read back from the medium) beside the write with the read-back. Paired
// rounds in a rotated order; each goal printed with its range and verdict.
//
//   imagerecovery_bench [WORKDIR [COMPARE_MIB [RSS_MIB...]]] [--rounds=5]
//
// Defaults: /tmp, 1024, then 256 1024 4096. A quick run: imagerecovery_bench /tmp 64 32 128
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
#include "backup/imageheader.h"
#include "backup/recoverytexts.h"
#include "bench/support/benchtools.h"
#include "bench/support/benchwindow.h"
#include "platform/block/geometry.h"
#include "tests/support/scriptedresponder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDrive = 'E' - 'A';
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to = Clock::now()) {
    return std::chrono::duration<double>(to - from).count();
}

// Answers the dialog and the final question, and notes when the writing is
// over: the read-back's status text comes once the data are on the medium.
class BenchResponder : public ScriptedResponder {
  public:
    std::string verifying = recoverytexts::Verifying(kDrive);
    Clock::time_point written;
    void StatusChanged(const std::string& text) override {
        if (text == verifying) written = Clock::now();
        ScriptedResponder::StatusChanged(text);
    }
};

// A FAT volume of mib MiB; random bytes under it unless sparse.
void MakeVolume(const std::string& path, uint64_t mib, bool sparse) {
    const std::string size = std::to_string(mib) + "M";
    Sh(sparse ? "truncate -s " + size + " " + Quote(path)
              : "head -c " + size + " /dev/urandom > " + Quote(path));
    Sh("mkfs.fat " + std::string(mib >= 64 ? "-F 32 " : "") + Quote(path) + " >/dev/null");
}

// The image of a volume: its device's header, then its bytes. The track size.
uint32_t MakeImage(const std::string& zvk, const std::string& volume) {
    const DISK_GEOMETRY g = platform::GeometryForSize(fs::file_size(volume), 512, RemovableMedia);
    const auto head = ImageHeader::FromGeometry(g).Encode();
    FILE* out = std::fopen(zvk.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(head.data(), 1, head.size(), out);
    std::fclose(out);
    Sh("cat " + Quote(volume) + " >> " + Quote(zvk));
    return g.SectorsPerTrack * g.BytesPerSector;
}

struct Timing {
    double write = 0;  // to the data on the medium
    double total = 0;  // with the read-back
    bool ok = true;
};

// One recovery of zvk onto drive E:, timed.
Timing RecoverOnce(CMonitorDlg& window, const std::string& zvk) {
    BenchResponder answers;
    answers.AnswerPath(zvk);
    answers.AnswerBox(IDOK);
    Responder* previous = SetResponder(&answers);
    const Clock::time_point start = Clock::now();
    window.RecoverImage(kDrive);
    const Clock::time_point end = Clock::now();
    SetResponder(previous);
    const std::vector<std::string> boxes = answers.Boxes();
    const bool finished = !boxes.empty() && boxes.back() == recoverytexts::kFinished;
    if (!finished) {
        std::fprintf(stderr, "recovery not finished: %s\n",
                     boxes.empty() ? "no box" : boxes.back().c_str());
    }
    return {Seconds(start, answers.written), Seconds(start, end), finished};
}

void LinkDrive(const std::string& dir, const std::string& target) {
    fs::create_directories(dir + "/drives");
    fs::remove(dir + "/drives/E:");
    fs::create_symlink(target, dir + "/drives/E:");
}

// The durable writes of the volume's bytes onto the target that ours is set
// beside, and dd followed by cmp of what it wrote, read back from the medium
// (its pages dropped first).
struct Peers {
    std::string dd, cp, fio, ddCmp;
};

Peers PeerLines(const std::string& zvk, const std::string& volume, const std::string& target,
                uint32_t track, uint64_t mib) {
    const std::string dd = "dd if=" + Quote(zvk) + " of=" + Quote(target) +
                           " bs=" + std::to_string(track) +
                           " iflag=skip_bytes skip=256 conv=fsync,notrunc status=none";
    return {dd, "cp " + Quote(volume) + " " + Quote(target) + " && sync",
            "fio --name=durable --filename=" + Quote(target) +
                " --rw=write --bs=1M --ioengine=psync --end_fsync=1 --size=" + std::to_string(mib) +
                "M --output=/dev/null",
            dd + " && dd if=" + Quote(target) +
                " iflag=nocache count=0 status=none && cmp -i 256:0 " + Quote(zvk) + " " +
                Quote(target)};
}

struct Samples {
    std::vector<double> write, total, dd, cp, fio, ddCmp;
    bool ok = true;
};

// Paired rounds, the order rotated from round to round; a sync before
// every run, so that no write-back of the previous one is charged to it.
Samples RunRounds(const Peers& peers, const std::string& zvk, int rounds) {
    Samples s;
    RunInBenchWindow([&](CMonitorDlg& window) {
        const std::function<void()> runs[] = {
            [&] { s.dd.push_back(benchtools::TimeCommand(peers.dd)); },
            [&] {
                const Timing t = RecoverOnce(window, zvk);
                s.write.push_back(t.write);
                s.total.push_back(t.total);
                s.ok &= t.ok;
            },
            [&] { s.cp.push_back(benchtools::TimeCommand(peers.cp)); },
            [&] { s.fio.push_back(benchtools::TimeCommand(peers.fio)); },
            [&] { s.ddCmp.push_back(benchtools::TimeCommand(peers.ddCmp)); }};
        constexpr int kRuns = sizeof runs / sizeof runs[0];
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < kRuns; ++k) {
                Sh("sync");
                runs[(round + k) % kRuns]();
            }
        }
    });
    return s;
}

std::string Rate(double bytes, const std::vector<double>& seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%7.1f MB/s", bytes / benchtools::Median(seconds) / 1e6);
    return text;
}

// The peers and ours onto `target` (drive E:); true when every recovery
// ended well and both goals were met.
bool Compare(const char* what, const std::string& dir, const Peers& peers, const std::string& zvk,
             const std::string& target, double bytes, int rounds) {
    LinkDrive(dir, target);
    const Samples s = RunRounds(peers, zvk, rounds);
    using benchtools::PairedRatios;
    using benchtools::RatioText;
    std::printf("  onto %s, %zu paired rounds, result %s\n", what, s.write.size(),
                s.ok ? "ok" : "FAILED");
    std::printf("    ours, write    %s\n", Rate(bytes, s.write).c_str());
    std::printf("    dd conv=fsync  %s  ratio to ours' write %s\n", Rate(bytes, s.dd).c_str(),
                RatioText(s.dd, s.write).c_str());
    std::printf("    cp + sync      %s  ratio to ours' write %s\n", Rate(bytes, s.cp).c_str(),
                RatioText(s.cp, s.write).c_str());
    std::printf("    fio, fsync     %s  ratio to ours' write %s\n", Rate(bytes, s.fio).c_str(),
                RatioText(s.fio, s.write).c_str());
    std::printf("    ours, write + read-back %.3f s, dd + cmp %.3f s\n",
                benchtools::Median(s.total), benchtools::Median(s.ddCmp));
    const std::string onto = std::string("recovery onto ") + what;
    bool met =
        benchtools::PrintGoal(onto + ", best of dd/cp/fio over ours' write",
                              PairedRatios(benchtools::BestPerRound({s.dd, s.cp, s.fio}), s.write),
                              benchtools::Bound::AtLeast, 1.0);
    // Ours at most 1.2x dd then cmp: their time over ours at least 1/1.2.
    met &=
        benchtools::PrintGoal(onto + ", dd+cmp over ours' write+read-back",
                              PairedRatios(s.ddCmp, s.total), benchtools::Bound::AtLeast, 1 / 1.2);
    std::fflush(stdout);
    return s.ok && met;
}

std::string AttachLoop(const std::string& file) {
    std::string loop;
    if (geteuid() != 0) return loop;
    FILE* p = popen(("losetup -f --show " + Quote(file)).c_str(), "r");
    char name[64] = {};
    if (p != nullptr && std::fgets(name, sizeof name, p) != nullptr) loop = name;
    if (p != nullptr) pclose(p);
    loop.erase(loop.find_last_not_of('\n') + 1);
    return loop;
}

int CompareSize(uint64_t mib, const std::string& dir, int rounds) {
    fs::create_directories(dir);
    fs::current_path(dir);
    const std::string source = dir + "/source.img", zvk = dir + "/source.ZVK";
    const std::string target = dir + "/target.img";
    MakeVolume(source, mib, false);
    const uint32_t track = MakeImage(zvk, source);
    MakeVolume(target, mib, false);
    // The same cache state for every peer: the image and the volume in memory.
    Sh("cat " + Quote(zvk) + " " + Quote(source) + " > /dev/null");
    const double bytes = static_cast<double>(mib) * 1024 * 1024;
    std::printf("%5llu MiB image, track %u B\n", static_cast<unsigned long long>(mib), track);
    bool ok = Compare("an image file", dir, PeerLines(zvk, source, target, track, mib), zvk, target,
                      bytes, rounds);
    // fio may have been the last to write it: the window about to start must
    // find a FAT volume there, as it takes the drive's format once.
    Sh("cp " + Quote(source) + " " + Quote(target));
    const std::string loop = AttachLoop(target);
    if (loop.empty()) {
        std::printf("  onto a loop device: skipped (needs root and a free loop device)\n");
    } else {
        ok &= Compare("a loop device", dir, PeerLines(zvk, source, loop, track, mib), zvk, loop,
                      bytes, rounds);
        Sh("losetup -d " + Quote(loop));
    }
    fs::current_path("/");
    fs::remove_all(dir);
    return ok ? 0 : 1;
}

int RssSize(uint64_t mib, const std::string& dir) {
    fs::create_directories(dir);
    fs::current_path(dir);
    const std::string source = dir + "/source.img", zvk = dir + "/source.ZVK";
    MakeVolume(source, mib, true);
    MakeImage(zvk, source);
    fs::rename(source, dir + "/target.img");
    LinkDrive(dir, dir + "/target.img");
    Timing once;
    RunInBenchWindow([&](CMonitorDlg& window) { once = RecoverOnce(window, zvk); });
    std::printf("%5llu MiB image  write+verify %.2f s  peak RSS %ld KiB  result %s\n",
                static_cast<unsigned long long>(mib), once.total, PeakRssKiB(),
                once.ok ? "ok" : "FAILED");
    fs::current_path("/");
    fs::remove_all(dir);
    return once.ok ? 0 : 1;
}

int RunChild(const std::string& self, const std::string& mode, uint64_t mib, const std::string& dir,
             const std::string& rounds) {
    const std::string one = Quote(self) + " --rounds=" + rounds + " --one " + mode + " " +
                            std::to_string(mib) + " " + Quote(dir);
    return std::system(one.c_str()) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string rounds = benchtools::Setting(argc, argv, "rounds", "ZLV_BENCH_ROUNDS", "5");
    const std::vector<std::string> args = benchtools::Positional(argc, argv);
    if (args.size() == 5 && args[1] == "--one") {
        const uint64_t mib = std::strtoull(args[3].c_str(), nullptr, 10);
        return args[2] == "compare" ? CompareSize(mib, args[4], std::max(1, std::stoi(rounds)))
                                    : RssSize(mib, args[4]);
    }
    std::string base = (args.size() > 1 ? args[1] : std::string("/tmp")) + "/zlvbench.XXXXXX";
    if (mkdtemp(base.data()) == nullptr) return 1;
    const uint64_t compareMib =
        args.size() > 2 ? std::strtoull(args[2].c_str(), nullptr, 10) : 1024;
    std::vector<uint64_t> rssMib;
    for (size_t k = 3; k < args.size(); ++k) {
        rssMib.push_back(std::strtoull(args[k].c_str(), nullptr, 10));
    }
    if (rssMib.empty()) rssMib = {256, 1024, 4096};
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int status = RunChild(self, "compare", compareMib, base + "/compare", rounds);
    for (uint64_t mib : rssMib) {
        status |= RunChild(self, "rss", mib, base + "/rss" + std::to_string(mib), rounds);
    }
    fs::remove_all(base);
    return status;
}
