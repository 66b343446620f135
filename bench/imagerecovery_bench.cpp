// The image recovery beside dd (track-sized blocks behind the header, fsync),
// onto an image file and onto a loop device, and its peak resident size for
// images of several sizes, each run in a process of its own so that its peak
// is its own. Prints throughputs, the write ratio to dd and the time of the
// write with the read-back.
//
//   imagerecovery_bench [WORKDIR [COMPARE_MIB [RSS_MIB...]]]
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
    double write = 1e9;  // to the data on the medium
    double total = 1e9;  // with the read-back
    bool ok = true;
};

// One recovery of zvk onto drive E:, timed.
void RecoverOnce(CMonitorDlg& window, const std::string& zvk, Timing& best) {
    BenchResponder answers;
    answers.AnswerPath(zvk);
    answers.AnswerBox(IDOK);
    Responder* previous = SetResponder(&answers);
    const Clock::time_point start = Clock::now();
    window.RecoverImage(kDrive);
    const Clock::time_point end = Clock::now();
    SetResponder(previous);
    const std::vector<std::string> boxes = answers.Boxes();
    best.ok &= !boxes.empty() && boxes.back() == recoverytexts::kFinished;
    best.write = std::min(best.write, Seconds(start, answers.written));
    best.total = std::min(best.total, Seconds(start, end));
}

void LinkDrive(const std::string& dir, const std::string& target) {
    fs::create_directories(dir + "/drives");
    fs::remove(dir + "/drives/E:");
    fs::create_symlink(target, dir + "/drives/E:");
}

// dd and ours onto `target` (drive E:), best of several rounds in turn.
bool Compare(const char* what, const std::string& dir, const std::string& zvk,
             const std::string& target, uint32_t track, double bytes) {
    const std::string ddLine = "dd if=" + Quote(zvk) + " of=" + Quote(target) +
                               " bs=" + std::to_string(track) +
                               " iflag=skip_bytes skip=256 conv=fsync,notrunc status=none";
    LinkDrive(dir, target);
    constexpr int kRounds = 4;
    double dd = 1e9;
    Timing ours;
    RunInBenchWindow([&](CMonitorDlg& window) {
        for (int round = 0; round < kRounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                Sh("sync");
                if ((round + k) % 2 == 0) {
                    const Clock::time_point start = Clock::now();
                    if (!Sh(ddLine)) std::fprintf(stderr, "failed: %s\n", ddLine.c_str());
                    dd = std::min(dd, Seconds(start));
                } else {
                    RecoverOnce(window, zvk, ours);
                }
            }
        }
    });
    std::printf("  onto %-12s dd %8.1f MB/s  ours %8.1f MB/s  write ratio %.3f (goal >= 0.95)\n",
                what, bytes / dd / 1e6, bytes / ours.write / 1e6, dd / ours.write);
    std::printf("  %-17s write+verify %.3f s (read-back %.3f s)  result %s\n", "", ours.total,
                ours.total - ours.write, ours.ok ? "ok" : "FAILED");
    return ours.ok;
}

int CompareSize(uint64_t mib, const std::string& dir) {
    fs::create_directories(dir);
    fs::current_path(dir);
    const std::string source = dir + "/source.img", zvk = dir + "/source.ZVK";
    const std::string target = dir + "/target.img";
    MakeVolume(source, mib, false);
    const uint32_t track = MakeImage(zvk, source);
    fs::remove(source);
    MakeVolume(target, mib, false);
    Sh("cat " + Quote(zvk) + " > /dev/null");  // the same cache state for every peer
    const double bytes = static_cast<double>(mib) * 1024 * 1024;
    std::printf("%5llu MiB image, track %u B\n", static_cast<unsigned long long>(mib), track);
    bool ok = Compare("image file", dir, zvk, target, track, bytes);
    std::string loop;
    if (geteuid() == 0) {
        FILE* p = popen(("losetup -f --show " + Quote(target)).c_str(), "r");
        char name[64] = {};
        if (p != nullptr && std::fgets(name, sizeof name, p) != nullptr) loop = name;
        if (p != nullptr) pclose(p);
        loop.erase(loop.find_last_not_of('\n') + 1);
    }
    if (loop.empty()) {
        std::printf("  onto a loop device: skipped (needs root and a free loop device)\n");
    } else {
        ok &= Compare("loop device", dir, zvk, loop, track, bytes);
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
    RunInBenchWindow([&](CMonitorDlg& window) { RecoverOnce(window, zvk, once); });
    std::printf("%5llu MiB image  write+verify %.2f s  peak RSS %ld KiB  result %s\n",
                static_cast<unsigned long long>(mib), once.total, PeakRssKiB(),
                once.ok ? "ok" : "FAILED");
    fs::current_path("/");
    fs::remove_all(dir);
    return once.ok ? 0 : 1;
}

int RunChild(const std::string& self, const std::string& mode, uint64_t mib,
             const std::string& dir) {
    const std::string one =
        Quote(self) + " --one " + mode + " " + std::to_string(mib) + " " + Quote(dir);
    return std::system(one.c_str()) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--one") {
        const uint64_t mib = std::strtoull(argv[3], nullptr, 10);
        return std::string(argv[2]) == "compare" ? CompareSize(mib, argv[4])
                                                 : RssSize(mib, argv[4]);
    }
    std::string base = (argc > 1 ? std::string(argv[1]) : std::string("/tmp")) + "/zlvbench.XXXXXX";
    if (mkdtemp(base.data()) == nullptr) return 1;
    const uint64_t compareMib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    std::vector<uint64_t> rssMib;
    for (int k = 3; k < argc; ++k) rssMib.push_back(std::strtoull(argv[k], nullptr, 10));
    if (rssMib.empty()) rssMib = {256, 1024, 4096};
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int status = RunChild(self, "compare", compareMib, base + "/compare");
    for (uint64_t mib : rssMib) {
        status |= RunChild(self, "rss", mib, base + "/rss" + std::to_string(mib));
    }
    fs::remove_all(base);
    return status;
}
