// The delete pass of a move on one folder of 500 to 8000 small files: the
// drive session copies every file, then deletes each by the entry its search
// found; beside it mtools' mdel of the folder. Prints the time per file of
// each, which for the delete by found entry stays flat. Not part of ctest.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "platform/copy/copybatch.h"
#include "platform/drivemap.h"
#include "platform/files/drivesession.h"

namespace fs = std::filesystem;

namespace {

const std::string kRoot = "/tmp/zlv-movedelete";
constexpr int kCounts[] = {500, 1000, 2000, 4000, 8000};

bool Sh(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One folder of `count` files of 1 to 4 KiB named as a camera names them, on
// a FAT32 image.
std::string MakeCard(int count) {
    const std::string dir = kRoot + "/card-" + std::to_string(count);
    const std::string staging = dir + "/staging";
    fs::create_directories(staging);
    for (int k = 0; k < count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%04d.JPG", k);
        std::ofstream(staging + name) << std::string(1024 + (k * 37) % 3072, 'a' + k % 26);
    }
    std::string image = dir + "/card.img";
    if (!Sh("mkfs.fat -C -F 32 -s 1 -n MOVE " + image + " 131072 >/dev/null") ||
        !Sh("mmd -i " + image + " ::/DCIM") ||
        !Sh("mcopy -m -i " + image + " " + staging + "/* ::/DCIM/")) {
        std::fprintf(stderr, "could not build the card of %d files\n", count);
        std::exit(1);
    }
    fs::remove_all(staging);
    return image;
}

// A run folder with drive E: on a fresh copy of the card.
platform::DriveMap PrepareRun(const std::string& card, const std::string& run) {
    fs::remove_all(run);
    fs::create_directories(run + "/drives");
    fs::copy_file(card, run + "/drives/E:");
    return platform::DriveMap(run + "/drives");
}

// Every file of E:\DCIM copied below `host`, as a move's copy pass does.
void CopyAll(const platform::DriveMap& map, const std::string& host) {
    fs::create_directories(host);
    auto session = platform::DriveSession::Open(map, 'E', platform::VolumeAccess::Read);
    if (!session) std::exit(1);
    platform::CopyBatch batch(platform::CopyDurability::Writeback);
    platform::FindData found;
    for (auto search = (*session)->FindFirst("E:\\DCIM\\*", found); search;) {
        if (found.name != "." && found.name != "..") {
            std::ignore = (*session)->CopyFound(search, host + "/" + found.name, false, &batch);
        }
        if (!(*session)->FindNext(search, found)) break;
    }
    std::ignore = batch.Finish(host);
}

// The delete pass, timed from the open for writing to the flush; -1 when a delete failed.
double DeletePass(const platform::DriveMap& map) {
    const auto start = std::chrono::steady_clock::now();
    auto session = platform::DriveSession::Open(map, 'E', platform::VolumeAccess::Write);
    if (!session) return -1;
    bool ok = true;
    platform::FindData found;
    for (auto search = (*session)->FindFirst("E:\\DCIM\\*", found); search;) {
        if (found.name != "." && found.name != "..") ok &= (*session)->DeleteFound(search).ok();
        if (!(*session)->FindNext(search, found)) break;
    }
    ok &= (*session)->Flush().ok();
    session.value().reset();
    const double seconds = Seconds(start);
    return ok ? seconds : -1;
}

// The folder is empty and fsck.fat finds nothing wrong.
bool Emptied(const std::string& image) {
    return Sh("fsck.fat -n " + image + " >/dev/null 2>&1") &&
           Sh("[ -z \"$(mdir -b -i " + image + " ::/DCIM/ 2>/dev/null)\" ]");
}

struct Row {
    int files = 0;
    double found = 0, mdel = 0;
    bool checked = true;
};

Row MeasureCount(int count) {
    const std::string card = MakeCard(count);
    const std::string run = kRoot + "/run";
    Row row{count};
    const platform::DriveMap byFound = PrepareRun(card, run);
    CopyAll(byFound, run + "/copies");
    row.found = DeletePass(byFound);
    row.checked &= row.found >= 0 && Emptied(run + "/drives/E:");

    std::ignore = PrepareRun(card, run);
    const std::string image = run + "/drives/E:";
    const auto start = std::chrono::steady_clock::now();
    row.checked &= Sh("mdel -i '" + image + "' '::/DCIM/*' && sync -f '" + image + "'");
    row.mdel = Seconds(start);
    row.checked &= Emptied(image);
    fs::remove_all(fs::path(card).parent_path());
    return row;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    fs::remove_all(kRoot);
    std::printf("%6s  %10s %8s  %10s %8s\n", "files", "found ms", "us/file", "mdel ms", "us/file");
    bool checked = true;
    double firstPerFile = 0, lastPerFile = 0;
    for (int count : kCounts) {
        const Row r = MeasureCount(count);
        const auto perFile = [&r](double s) { return s * 1e6 / r.files; };
        std::printf("%6d  %10.1f %8.1f  %10.1f %8.1f\n", r.files, r.found * 1e3, perFile(r.found),
                    r.mdel * 1e3, perFile(r.mdel));
        if (firstPerFile == 0) firstPerFile = perFile(r.found);
        lastPerFile = perFile(r.found);
        checked &= r.checked;
    }
    std::printf("time per file by found entry, 8000 files / 500 files: %.2f (flat: about 1)\n",
                lastPerFile / firstPerFile);
    std::printf("every folder emptied, fsck.fat clean: %s\n", checked ? "yes" : "NO");
    fs::remove_all(kRoot);
    return checked ? 0 : 1;
}
