// The file backup of an exFAT card beside cp -a from its exfat-fuse mount
// (+ sync, as ours ends durable) and beside our FAT engine on a FAT32 card
// holding the same tree: a photos card (150 files of 3-8 MB) and 20,000 small
// files (1-20 KB, 100 per folder). Medians of paired rounds, warm and cold
// (caches dropped before every run). Needs root (loop device for the mount).
// Not part of ctest. The cards are kept under $TMPDIR/zlv-exfatbench-cards.
//
//   exfat_bench [--rounds=3] [--scale=1] [--cards=photos,small]
//               [--runners=exfat,fat,fuse] [--states=warm,cold] [--root=DIR]
//
// The environment's ZLV_BENCH_ROUNDS, ZLV_BENCH_SCALE, ZLV_BENCH_CARDS,
// ZLV_BENCH_RUNNERS and ZLV_BENCH_STATES give the same. A part of the runners
// or of the states is for profiling one engine (perf, strace): the goal is
// only judged with both engines. --root puts our copies elsewhere (a tmpfs
// such as /dev/shm takes the host's file creation out of the engines' times).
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

using benchtools::Bound;
using benchtools::DropCaches;
using benchtools::Median;
using benchtools::PairedRatios;
using benchtools::PrintGoal;
using benchtools::RatioText;
using benchtools::Seconds;
using benchtools::TimeCommand;

struct Shape {
    const char* name;
    int files;
    int perFolder;
    uint64_t minSize, maxSize;
};

struct Options {
    double scale = 1;
    int rounds = 3;
    std::string cards;
    std::string runners;  // ",exfat,fat,fuse," or a part of it
    std::string states;   // ",warm,cold," or a part of it
    std::string root;     // where our copies go; the card's folder when empty
};

bool Picked(const std::string& list, const std::string& name) {
    return list.find("," + name + ",") != std::string::npos;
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
// 32 KiB clusters, so that the engines read the same pattern of bytes. Both
// images are then written out whole: the two fillers leave different holes in
// them (mcopy writes about twice the host blocks of the FUSE copy), and a hole
// costs no read where a card's sector does.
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
              "; r=$?; umount " + Quote(mnt) + "; sleep 0.5; losetup -d $L; exit $r; }") &&
           Sh("for i in " + Quote(exfat) + " " + Quote(fat) +
              "; do cp --sparse=never \"$i\" \"$i.whole\" && mv \"$i.whole\" \"$i\" || exit 1; "
              "done");
}

struct Samples {
    std::vector<double> exfat, fat, fuse;
};

// The cards and their tree in `dir`, built once and kept for the next run
// (the stamp holds their bytes); 0 when they could not be built.
uint64_t PrepareCards(const Shape& shape, int files, const std::string& dir) {
    uint64_t bytes = 0;
    if (std::ifstream(dir + "/ok-whole") >> bytes) return bytes;
    std::printf("building the %s cards, %d files (once)...\n", shape.name, files);
    std::fflush(stdout);
    fs::remove_all(dir);
    fs::create_directories(dir);
    bytes = WriteTree(shape, files, dir + "/tree");
    if (!MakeCards(dir, files, bytes, dir + "/tree")) return 0;
    std::ofstream(dir + "/ok-whole") << bytes << "\n";
    return bytes;
}

bool BenchCard(const Shape& shape, const std::string& dir, const Options& options) {
    const int files = std::max(10, static_cast<int>(shape.files * options.scale));
    const uint64_t bytes = PrepareCards(shape, files, dir);
    if (bytes == 0) {
        std::fprintf(stderr, "could not build the %s cards\n", shape.name);
        return false;
    }
    fs::remove_all(dir + "/drives");
    const std::string root =
        options.root.empty() ? dir + "/root" : options.root + "/zlv-exfat-root";
    fs::remove_all(root);
    fs::create_directories(dir + "/drives");
    fs::current_path(dir);
    fs::create_symlink(dir + "/exfat.img", dir + "/drives/E:");
    fs::create_symlink(dir + "/fat.img", dir + "/drives/F:");
    const std::string loop = dir + "/loop", mnt = dir + "/mnt";
    Sh("losetup -f --show " + Quote(dir + "/exfat.img") + " > " + Quote(loop));
    const std::string device = benchtools::ReadLine(loop);
    bool met = true;
    RunInBenchWindow([&](CMonitorDlg& window) {
        window.m_backupRoot = root;
        window.m_moveAfterBackup = 0;
        window.m_serialFilter = 0;
        for (bool cold : {false, true}) {
            if (!Picked(options.states, cold ? "cold" : "warm")) continue;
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
                same = same && Sh("diff -rq " + Quote(dir + "/tree/DCIM") + " " + Quote(root) +
                                  "/*/*/*/?/DCIM >/dev/null");
                Sh("rm -rf " + Quote(root));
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
            // The engines take turns at going first and the FUSE copy goes last,
            // so that each engine follows the FUSE copy (its unmount, its
            // sync's aftermath) in every other round; rotated, the exFAT
            // engine followed it in two rounds of three and the FAT engine in none.
            const char* names[] = {"exfat", "fat", "fuse"};
            for (int round = 0; round < options.rounds; ++round) {
                for (int k : {round % 2, 1 - round % 2, 2}) {
                    if (Picked(options.runners, names[k])) runs[k]();
                }
            }
            std::printf("\n%s card, %d files, %.0f MB, %s, median of %d paired rounds\n",
                        shape.name, files, static_cast<double>(bytes) / 1e6, cold ? "cold" : "warm",
                        options.rounds);
            std::printf("  ours, exFAT engine      %8.3f s\n", Median(s.exfat));
            std::printf("  ours, FAT engine        %8.3f s\n", Median(s.fat));
            std::printf("  cp -a from exfat-fuse + sync %8.3f s\n", Median(s.fuse));
            const std::string what = std::string(shape.name) + (cold ? " cold" : " warm");
            if (!s.exfat.empty() && !s.fat.empty()) {
                met &= PrintGoal(what + ", FAT engine over exFAT engine",
                                 PairedRatios(s.fat, s.exfat), Bound::AtLeast, 1.0);
            }
            std::printf("  FUSE copy / exFAT engine     %s\n", RatioText(s.fuse, s.exfat).c_str());
            std::printf("  every copy of ours equals the tree (diff -r): %s\n",
                        same ? "yes" : "NO");
            std::fflush(stdout);
        }
    });
    Sh("losetup -d " + device);
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() != 0) {
        std::fprintf(stderr, "the exFAT bench needs root: a loop device for exfat-fuse\n");
        return 1;
    }
    // Cards are kept between runs: building them through the FUSE mount is slow.
    const std::string cache = (fs::temp_directory_path() / "zlv-exfatbench-cards").string();
    const Shape shapes[] = {{"photos", 150, 30, 3'000'000, 8'000'000},
                            {"small", 20'000, 100, 1'000, 20'000}};
    Options options;
    options.scale =
        std::atof(benchtools::Setting(argc, argv, "scale", "ZLV_BENCH_SCALE", "1").c_str());
    options.rounds = std::max(
        1, std::atoi(benchtools::Setting(argc, argv, "rounds", "ZLV_BENCH_ROUNDS", "3").c_str()));
    const std::string cards =
        "," + benchtools::Setting(argc, argv, "cards", "ZLV_BENCH_CARDS", "photos,small") + ",";
    options.runners =
        "," + benchtools::Setting(argc, argv, "runners", "ZLV_BENCH_RUNNERS", "exfat,fat,fuse") +
        ",";
    options.states =
        "," + benchtools::Setting(argc, argv, "states", "ZLV_BENCH_STATES", "warm,cold") + ",";
    options.root = benchtools::Setting(argc, argv, "root", "ZLV_BENCH_ROOT", "");
    bool met = true;
    for (const Shape& shape : shapes) {
        if (cards.find(std::string(",") + shape.name + ",") == std::string::npos) continue;
        const int files = std::max(10, static_cast<int>(shape.files * options.scale));
        met &= BenchCard(shape, cache + "/" + shape.name + "-" + std::to_string(files), options);
    }
    return met ? 0 : 1;
}
