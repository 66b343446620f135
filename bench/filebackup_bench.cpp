// Backs up a camera-like 1 GiB FAT32 card with the program's file backup and,
// in the same run, extracts it with mcopy -s and reads as many bytes with dd.
// Prints throughputs, the ratios and peak memory. Not part of ctest.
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

class BenchWindow : public CMonitorDlg {
  public:
    double seconds = 0;

  protected:
    BOOL OnInitDialog() override {
        const BOOL result = CMonitorDlg::OnInitDialog();
        m_backupRoot = kCache + "/run/out-zlv";
        m_moveAfterBackup = 0;
        m_serialFilter = 0;
        DropCaches();
        const auto start = std::chrono::steady_clock::now();
        BackupFiles('E' - 'A');
        seconds = Seconds(start);
        EndDialog(IDOK);
        return result;
    }
};

struct Timings {
    double zelvan = 0, mcopy = 0, mcopySync = 0, dd = 0;
    long zelvanRssKiB = 0, childRssKiB = 0;
};

class BenchApp : public CWinApp {
  public:
    Timings t;
    BOOL InitInstance() override {
        BenchWindow window;
        window.DoModal();
        t.zelvan = window.seconds;
        rusage self{};
        getrusage(RUSAGE_SELF, &self);
        t.zelvanRssKiB = self.ru_maxrss;
        return FALSE;
    }
};

double TimeShell(const std::string& command) {
    DropCaches();
    const auto start = std::chrono::steady_clock::now();
    if (Shell(command) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return Seconds(start);
}

void Report(const Timings& t, uint64_t bytes, bool cold) {
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("data: %.0f MB in 2000 files; caches: %s\n", mb,
                cold ? "dropped before each run (cold)" : "not dropped, all warm (not root)");
    std::printf("file backup  %7.2f s  %7.1f MB/s  peak RSS %ld KiB\n", t.zelvan, mb / t.zelvan,
                t.zelvanRssKiB);
    std::printf("mcopy -s     %7.2f s  %7.1f MB/s  peak RSS %ld KiB\n", t.mcopy, mb / t.mcopy,
                t.childRssKiB);
    std::printf("mcopy + sync %7.2f s  %7.1f MB/s\n", t.mcopySync, mb / t.mcopySync);
    std::printf("dd           %7.2f s  %7.1f MB/s\n", t.dd, mb / t.dd);
    std::printf("ratio file backup / mcopy: %.2f (goal > 1)\n", t.mcopy / t.zelvan);
    std::printf("ratio file backup / (mcopy + sync): %.2f\n", t.mcopySync / t.zelvan);
    std::printf("ratio file backup / dd:    %.2f (goal >= 0.7)\n", t.dd / t.zelvan);
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t bytes = PrepareCard();
    const std::string run = kCache + "/run";
    fs::remove_all(run);
    fs::create_directories(run + "/drives");
    fs::create_symlink(kImage, run + "/drives/E:");
    fs::current_path(run);
    const bool cold = DropCaches();
    if (!cold) Shell("cat " + kImage + " >/dev/null");

    BenchApp app;
    app.Run(argc, argv);
    Timings t = app.t;
    fs::create_directories(run + "/out-mcopy");
    // A forked child's peak counts our own pages until exec, so GNU time measures mcopy.
    const std::string rss = kCache + "/mcopy.rss";
    t.mcopy = TimeShell("/usr/bin/time -f %M -o " + rss + " mcopy -s -m -n -i " + kImage +
                        " '::/*' " + run + "/out-mcopy/");
    std::ifstream(rss) >> t.childRssKiB;
    // The backup's copies are on stable storage when it ends; this mcopy's are too.
    fs::remove_all(run + "/out-mcopy-sync");
    fs::create_directories(run + "/out-mcopy-sync");
    t.mcopySync =
        TimeShell("mcopy -s -m -n -i " + kImage + " '::/*' " + run + "/out-mcopy-sync/ && sync");
    t.dd = TimeShell("dd if=" + kImage +
                     " of=/dev/null bs=1M count=" + std::to_string(bytes >> 20) + " status=none");
    Report(t, bytes, cold);
    const std::string copy = run + "/out-zlv/BENCH/2024-BEEF/*/E";
    const bool same = Shell("diff -rq " + run + "/out-mcopy " + copy + " >/dev/null") == 0;
    std::printf("backup equals mcopy -s: %s\n", same ? "yes" : "NO");
    fs::remove_all(run);
    return same ? 0 : 1;
}
