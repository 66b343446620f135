// Backs up a camera-like 1 GiB FAT32 card with the program's file backup (a
// plain backup, and a move on a fresh copy of the card) and, in the same run,
// extracts it with mcopy -s and reads as many bytes with dd. Prints
// throughputs, the ratios, and the peak memory of a backup of a small and of
// the large card (each backup runs in a process of its own). Not part of ctest.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "app/zlv12dlg.h"
#include "framework/winapp.h"

namespace fs = std::filesystem;

namespace {

const std::string kCache = "/tmp/zlv-filebench";
const std::string kImage = kCache + "/card.img";
const std::string kSmallImage = kCache + "/small.img";
const std::string kVersion = "card v1: 1 GiB FAT32, 140 pictures 3-8 MB, 1860 small files";
constexpr uint32_t kSerial = 0x2024BEEF;

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

uint64_t Next(uint64_t& x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

void WriteRandomFile(const std::string& path, uint64_t size, uint64_t seed) {
    std::vector<uint64_t> block(1 << 17);
    std::ofstream out(path, std::ios::binary);
    uint64_t x = seed * 2654435761u + 1;
    for (uint64_t done = 0; done < size;) {
        for (auto& w : block) w = Next(x);
        const uint64_t n = std::min<uint64_t>(size - done, block.size() * 8);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        done += n;
    }
}

// Pictures in camera folders, small files (thumbnails, settings) a few folders deep.
uint64_t WriteStagingTree(const std::string& root) {
    uint64_t x = 42, total = 0;
    for (int k = 0; k < 140; ++k) {
        const std::string dir = root + "/DCIM/" + std::to_string(100 + k / 20) + "ZELVN";
        fs::create_directories(dir);
        const uint64_t size = 3'000'000 + Next(x) % 5'000'000;
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%04d.JPG", k + 1);
        WriteRandomFile(dir + name, size, k + 1);
        total += size;
    }
    for (int k = 0; k < 1860; ++k) {
        const std::string dir =
            root + "/MISC/THUMB/" + std::to_string(k % 6) + "/" + std::to_string(k % 31);
        fs::create_directories(dir);
        const uint64_t size = 1'000 + Next(x) % 110'000;
        WriteRandomFile(dir + "/thumbnail_" + std::to_string(k) + ".dat", size, 10'000 + k);
        total += size;
    }
    return total;
}

// A card with a few files, for the memory figure only.
void PrepareSmallCard() {
    if (fs::exists(kSmallImage)) return;
    const std::string staging = kCache + "/staging-small";
    fs::create_directories(staging + "/DCIM");
    for (int k = 0; k < 20; ++k) {
        WriteRandomFile(staging + "/DCIM/IMG_" + std::to_string(k) + ".JPG", 100'000, k + 1);
    }
    if (Shell("mkfs.fat -C -F 32 -i 2024BEEF -n BENCH " + kSmallImage + " 65536 >/dev/null") != 0 ||
        Shell("mcopy -s -m -i " + kSmallImage + " " + staging + "/* ::/") != 0) {
        std::fprintf(stderr, "could not build the small card\n");
        std::exit(1);
    }
    fs::remove_all(staging);
}

// Builds the card once and keeps it under /tmp; returns the bytes of file data.
uint64_t PrepareCard() {
    std::ifstream stamp(kCache + "/card.ok");
    std::string line;
    uint64_t bytes = 0;
    if (std::getline(stamp, line) && line == kVersion && stamp >> bytes && fs::exists(kImage)) {
        return bytes;
    }
    std::printf("building %s (once)...\n", kImage.c_str());
    fs::remove_all(kCache);
    fs::create_directories(kCache + "/staging");
    bytes = WriteStagingTree(kCache + "/staging");
    char id[16];
    std::snprintf(id, sizeof id, "%08X", kSerial);
    if (Shell("mkfs.fat -C -F 32 -i " + std::string(id) + " -n BENCH " + kImage +
              " 1048576 >/dev/null") != 0 ||
        Shell("MTOOLS_NO_VFAT=0 mcopy -s -m -i " + kImage + " " + kCache + "/staging/* ::/") != 0) {
        std::fprintf(stderr, "could not build the card\n");
        std::exit(1);
    }
    fs::remove_all(kCache + "/staging");
    std::ofstream(kCache + "/card.ok") << kVersion << "\n" << bytes << "\n";
    return bytes;
}

bool DropCaches() {
    if (geteuid() != 0) return false;
    Shell("sync");
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
    return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double CpuSeconds() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(self.ru_utime) + s(self.ru_stime);
}

// One backup of drive E: (the drive map in the current folder), timed from
// the dropped caches to the return of BackupFiles.
class BenchWindow : public CMonitorDlg {
  public:
    int32_t move = 0;
    double seconds = 0, cpu = 0;

  protected:
    BOOL OnInitDialog() override {
        const BOOL result = CMonitorDlg::OnInitDialog();
        m_backupRoot = fs::current_path().string() + "/out-zlv";
        m_moveAfterBackup = move;
        m_serialFilter = 0;
        DropCaches();
        const double cpuBefore = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        BackupFiles('E' - 'A');
        seconds = Seconds(start);
        cpu = CpuSeconds() - cpuBefore;
        EndDialog(IDOK);
        return result;
    }
};

class BenchApp : public CWinApp {
  public:
    int32_t move = 0;
    double seconds = 0, cpu = 0;
    BOOL InitInstance() override {
        BenchWindow window;
        window.move = move;
        window.DoModal();
        seconds = window.seconds;
        cpu = window.cpu;
        return FALSE;
    }
};

// The child: "--one plain|move", in a prepared run folder; prints its figures.
int RunOne(char* self, const std::string& mode) {
    BenchApp app;
    app.move = mode == "move" ? 1 : 0;
    char* args[] = {self, nullptr};
    app.Run(1, args);
    rusage self_usage{};
    getrusage(RUSAGE_SELF, &self_usage);
    std::printf("%f %f %ld\n", app.seconds, app.cpu, self_usage.ru_maxrss);
    return 0;
}

struct Backup {
    double seconds = 0, cpu = 0;
    long rssKiB = 0;
};

// A run folder with drive E: on `image` (a fresh copy of it for a move).
std::string PrepareRun(const std::string& name, const std::string& image, bool fresh) {
    std::string run = kCache + "/" + name;
    fs::remove_all(run);
    fs::create_directories(run + "/drives");
    std::string drive = image;
    if (fresh) {
        drive = run + "/card.img";
        fs::copy_file(image, drive);
    }
    fs::create_symlink(drive, run + "/drives/E:");
    return run;
}

Backup RunBackup(const std::string& self, const std::string& run, const std::string& mode) {
    const std::string figures = run + "/figures.txt";
    // The window prints its status lines on stderr; only the figures are wanted.
    if (Shell("cd " + run + " && " + self + " --one " + mode + " >" + figures + " 2>/dev/null") !=
        0) {
        std::fprintf(stderr, "the %s backup failed\n", mode.c_str());
    }
    Backup b;
    std::ifstream(figures) >> b.seconds >> b.cpu >> b.rssKiB;
    return b;
}

double TimeShell(const std::string& command) {
    DropCaches();
    const auto start = std::chrono::steady_clock::now();
    if (Shell(command) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return Seconds(start);
}

struct Timings {
    Backup plain, move, small;
    double mcopy = 0, mcopySync = 0, dd = 0;
    long mcopyRssKiB = 0;
};

void Report(const Timings& t, uint64_t bytes, bool cold) {
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("data: %.0f MB in 2000 files; caches: %s\n", mb,
                cold ? "dropped before each run (cold)" : "not dropped, all warm (not root)");
    auto ours = [mb](const char* name, const Backup& b) {
        std::printf("%-22s %6.2f s %7.1f MB/s  cpu %5.2f s  peak RSS %ld KiB\n", name, b.seconds,
                    mb / b.seconds, b.cpu, b.rssKiB);
    };
    ours("file backup (plain)", t.plain);
    ours("file backup (move)", t.move);
    std::printf("%-22s %6.2f s %7.1f MB/s  peak RSS %ld KiB\n", "mcopy -s", t.mcopy, mb / t.mcopy,
                t.mcopyRssKiB);
    std::printf("%-22s %6.2f s %7.1f MB/s\n", "mcopy -s + sync", t.mcopySync, mb / t.mcopySync);
    std::printf("%-22s %6.2f s %7.1f MB/s\n", "dd", t.dd, mb / t.dd);
    std::printf("ratio plain / mcopy:        %.2f (goal > 1)\n", t.mcopy / t.plain.seconds);
    std::printf("ratio plain / dd:           %.2f (goal >= 0.7)\n", t.dd / t.plain.seconds);
    std::printf("ratio move / (mcopy+sync):  %.2f\n", t.mcopySync / t.move.seconds);
    std::printf(
        "peak RSS, 20 files (2 MB): %ld KiB; 2000 files (911 MB): %ld KiB (must not grow)\n",
        t.small.rssKiB, t.plain.rssKiB);
}

bool SameTree(const std::string& a, const std::string& b) {
    return Shell("diff -rq " + a + " " + b + " >/dev/null") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--one") return RunOne(argv[0], argv[2]);
    const std::string self = fs::canonical("/proc/self/exe").string();
    const uint64_t bytes = PrepareCard();
    PrepareSmallCard();
    const bool cold = DropCaches();
    if (!cold) Shell("cat " + kImage + " >/dev/null");

    Timings t;
    const std::string small = PrepareRun("run-small", kSmallImage, false);
    t.small = RunBackup(self, small, "plain");
    const std::string plain = PrepareRun("run-plain", kImage, false);
    t.plain = RunBackup(self, plain, "plain");
    const std::string move = PrepareRun("run-move", kImage, true);
    t.move = RunBackup(self, move, "move");

    const std::string out = kCache + "/run-mcopy";
    fs::remove_all(out);
    fs::create_directories(out + "/plain");
    fs::create_directories(out + "/sync");
    // A forked child's peak counts our own pages until exec, so GNU time measures mcopy.
    const std::string rss = kCache + "/mcopy.rss";
    t.mcopy = TimeShell("/usr/bin/time -f %M -o " + rss + " mcopy -s -m -n -i " + kImage +
                        " '::/*' " + out + "/plain/");
    std::ifstream(rss) >> t.mcopyRssKiB;
    // A move's copies are on stable storage before it deletes; this mcopy's are too.
    t.mcopySync = TimeShell("mcopy -s -m -n -i " + kImage + " '::/*' " + out + "/sync/ && sync");
    t.dd = TimeShell("dd if=" + kImage +
                     " of=/dev/null bs=1M count=" + std::to_string(bytes >> 20) + " status=none");
    Report(t, bytes, cold);

    const std::string copy = "/out-zlv/BENCH/2024-BEEF/*/E";
    const bool same =
        SameTree(out + "/plain", plain + copy) && SameTree(out + "/plain", move + copy);
    // After the move the card keeps its folders and no file.
    const bool emptied =
        Shell("[ -z \"$(mdir -/ -b -i " + move + "/card.img ::/ | grep -v '/$')\" ]") == 0;
    std::printf("plain and move copies equal mcopy -s: %s; moved card emptied: %s\n",
                same ? "yes" : "NO", emptied ? "yes" : "NO");
    for (const std::string& dir : {small, plain, move, out}) fs::remove_all(dir);
    return same && emptied ? 0 : 1;
}
