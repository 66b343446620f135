// The file backup of an exFAT card beside cp -a from its exfat-fuse mount
// (+ sync, as ours ends durable) and beside our FAT engine on a FAT32 card
// holding the same tree: a photos card (150 files of 3-8 MB) and 20,000 small
// files (1-20 KB, 100 per folder). Medians of paired rounds (ZLV_BENCH_ROUNDS,
// default 3), warm and, as root, cold (caches dropped before every run);
// ZLV_BENCH_SCALE scales the number of files. Needs root (loop device for the
// mount). Not part of ctest.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/zlv12dlg.h"
#include "bench/support/benchtools.h"
#include "bench/support/benchwindow.h"

namespace fs = std::filesystem;

namespace {

using benchtools::DropCaches;
using benchtools::Median;
using benchtools::RatioText;
using benchtools::Seconds;
using benchtools::TimeCommand;

struct Shape {
    const char* name;
    int files;
    int perFolder;
    uint64_t minSize, maxSize;
};

double Scale() {
    const char* v = std::getenv("ZLV_BENCH_SCALE");
    return v != nullptr && *v != '\0' ? std::atof(v) : 1.0;
}

int Rounds() {
    const char* v = std::getenv("ZLV_BENCH_ROUNDS");
    return v != nullptr && *v != '\0' ? std::max(1, std::atoi(v)) : 3;
}

// The tree both cards get, of pseudo-random bytes; its bytes.
uint64_t WriteTree(const Shape& shape, int files, const std::string& root) {
    uint64_t total = 0, x = 88172645463325252ull;
    std::vector<uint64_t> block(shape.maxSize / 8 + 1);
    for (int k = 0; k < files; ++k) {
        const std::string dir =
            root + "/DCIM/" + std::to_string(100 + k / shape.perFolder) + "ZELVN";
        fs::create_directories(dir);
        for (auto& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        const uint64_t size = shape.minSize + x % (shape.maxSize - shape.minSize + 1);
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%06d.JPG", k + 1);
        std::ofstream(dir + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(size));
        total += size;
    }
    return total;
}

// An exFAT card as a camera formats one, filled through exfat-fuse, and a
// FAT32 card filled with mcopy, both from the same tree and with the same
// 32 KiB clusters, so that the engines read the same pattern of bytes.
bool MakeCards(const std::string& dir, int files, uint64_t bytes, const std::string& tree) {
    // Room for every file's last cluster (32 KiB) besides its bytes, and at
    // least the 4 GiB that FAT32 needs for enough clusters of that size.
    const uint64_t mib =
        std::max<uint64_t>((bytes + uint64_t(files) * 32768) / (1 << 20) * 3 / 2, 4096);
    const std::string exfat = dir + "/exfat.img", fat = dir + "/fat.img", mnt = dir + "/mnt";
    fs::create_directories(mnt);
    return Sh("truncate -s " + std::to_string(mib) + "M " + Quote(exfat) + " " + Quote(fat)) &&
           Sh("mkfs.exfat -c 32K -L BENCH " + Quote(exfat) + " >/dev/null") &&
           Sh("mkfs.fat -F 32 -s 64 -n BENCH " + Quote(fat) + " >/dev/null") &&
           Sh("mcopy -s -m -i " + Quote(fat) + " " + Quote(tree + "/DCIM") + " ::/") &&
           Sh("L=$(losetup -f --show " + Quote(exfat) + ") && mount.exfat-fuse $L " + Quote(mnt) +
              " >/dev/null 2>&1 && { cp -a " + Quote(tree + "/DCIM") + " " + Quote(mnt) +
              "; r=$?; umount " + Quote(mnt) + "; sleep 0.5; losetup -d $L; exit $r; }");
}

struct Samples {
    std::vector<double> exfat, fat, fuse;
};

void BenchCard(const Shape& shape, const std::string& dir) {
    fs::create_directories(dir + "/drives");
    fs::current_path(dir);
    const int files = std::max(10, static_cast<int>(shape.files * Scale()));
    std::printf("building the %s cards, %d files...\n", shape.name, files);
    std::fflush(stdout);
    const uint64_t bytes = WriteTree(shape, files, dir + "/tree");
    if (!MakeCards(dir, files, bytes, dir + "/tree")) {
        std::fprintf(stderr, "could not build the %s cards\n", shape.name);
        return;
    }
    fs::create_symlink(dir + "/exfat.img", dir + "/drives/E:");
    fs::create_symlink(dir + "/fat.img", dir + "/drives/F:");
    const std::string loop = dir + "/loop", mnt = dir + "/mnt";
    Sh("losetup -f --show " + Quote(dir + "/exfat.img") + " > " + Quote(loop));
    const std::string device = benchtools::ReadLine(loop);
    RunInBenchWindow([&](CMonitorDlg& window) {
        window.m_backupRoot = dir + "/root";
        window.m_moveAfterBackup = 0;
        window.m_serialFilter = 0;
        for (bool cold : {false, true}) {
            if (cold && geteuid() != 0) continue;
            Samples s;
            bool same = true;
            auto prepare = [&](const std::string& image) {
                if (cold) {
                    DropCaches();
                } else {
                    Sh("sync; cat " + Quote(image) + " > /dev/null");
                }
            };
            auto ours = [&](int index, const std::string& image, std::vector<double>& out) {
                prepare(image);
                const auto start = std::chrono::steady_clock::now();
                window.BackupFiles(index);
                out.push_back(Seconds(start));
                same = same && Sh("diff -rq " + Quote(dir + "/tree/DCIM") + " " +
                                  Quote(dir + "/root") + "/*/*/*/?/DCIM >/dev/null");
                Sh("rm -rf " + Quote(dir + "/root"));
            };
            const std::function<void()> runs[] = {
                [&] { ours('E' - 'A', dir + "/exfat.img", s.exfat); },
                [&] { ours('F' - 'A', dir + "/fat.img", s.fat); },
                [&] {
                    Sh("mount.exfat-fuse -o ro " + device + " " + Quote(mnt) + " >/dev/null 2>&1");
                    prepare(dir + "/exfat.img");
                    s.fuse.push_back(TimeCommand("cp -a " + Quote(mnt + "/DCIM") + " " +
                                                 Quote(dir + "/cp.out") + " && sync"));
                    Sh("umount " + Quote(mnt) + "; rm -rf " + Quote(dir + "/cp.out"));
                }};
            for (int round = 0; round < Rounds(); ++round) {
                for (int k = 0; k < 3; ++k) runs[(round + k) % 3]();
            }
            std::printf("\n%s card, %d files, %.0f MB, %s, median of %d paired rounds\n",
                        shape.name, files, static_cast<double>(bytes) / 1e6, cold ? "cold" : "warm",
                        Rounds());
            std::printf("  ours, exFAT engine      %8.3f s\n", Median(s.exfat));
            std::printf("  ours, FAT engine        %8.3f s\n", Median(s.fat));
            std::printf("  cp -a from exfat-fuse + sync %8.3f s\n", Median(s.fuse));
            std::printf("  FAT engine / exFAT engine    %s (goal >= 1: level with FAT)\n",
                        RatioText(s.fat, s.exfat).c_str());
            std::printf("  FUSE copy / exFAT engine     %s (goal: well above 1)\n",
                        RatioText(s.fuse, s.exfat).c_str());
            std::printf("  every copy of ours equals the tree (diff -r): %s\n",
                        same ? "yes" : "NO");
            std::fflush(stdout);
        }
    });
    Sh("losetup -d " + device);
}

}  // namespace

int main() {
    if (geteuid() != 0) {
        std::fprintf(stderr, "the exFAT bench needs root: a loop device for exfat-fuse\n");
        return 1;
    }
    std::string scratch = (fs::temp_directory_path() / "zlv-exfatbench-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr) return 1;
    const Shape shapes[] = {{"photos", 150, 30, 3'000'000, 8'000'000},
                            {"small", 20'000, 100, 1'000, 20'000}};
    for (const Shape& shape : shapes) BenchCard(shape, scratch + "/" + shape.name);
    fs::current_path("/");
    fs::remove_all(scratch);
    return 0;
}
