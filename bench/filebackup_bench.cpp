// The file backup beside its peers on four cards: photos (150 files of 3-8
// MB), 20,000 small files nested 100 per folder, 20,000 small files in one
// folder, 100,000 tiny files (and 2,500 of them, for the time per file).
// Durable against durable: the plain backup (ours and the peers) is followed
// by a sync, the move ends durable by itself. The peers: mcopy -s -m, 7z x,
// and the host's own floor for one thread (tar -x of the same tree from
// memory). The move is set
// beside the plain backup and beside dd conv=fsync of the card's bytes
// followed by a cold read of them (the disk's bound on writing and reading
// them back). Every figure comes from paired rounds (all runners once per
// round, the order reversed every other round), warm and, as root, cold; the
// table gives each ratio with its range, and each goal is printed with its
// range and verdict. Not part of ctest.
//
// Ours is timed as it is used: the program is already running (it lives in
// the notification area from login) when the card comes. Each run starts a
// child with the whole app and its window; once it is up and waiting, the
// bench prepares the caches (a cold run is a cold card put into the running
// program), lets it go, and takes the backup's own time. The start of the
// process is printed apart, below each card's table. The peers are started
// and timed whole, after the caches are prepared.
//
//   filebackup_bench [--rounds=5] [--scale=1] [--cards=photos,tiny] [--cold=card]
//                    [--runners=plain,mcopy,7z,floor]
//
// --scale scales the number of files, --cards picks cards (photos, nested,
// flat, tiny2k5, tiny), --cold=card makes cold runs drop the card's pages
// alone, --runners picks runners (plain, move, mcopy, 7z, floor, dd, and the
// disk's parts of a copy: read, write, both; ours, plain, always runs). The environment's
// ZLV_BENCH_ROUNDS, ZLV_BENCH_SCALE, ZLV_BENCH_CARDS, ZLV_BENCH_COLD and ZLV_BENCH_RUNNERS give the
// same. Cards are kept between runs under $TMPDIR/zlv-filebench-cards; every run works in a scratch
// folder of its own.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/zlv12dlg.h"
#include "bench/support/benchtools.h"
#include "framework/winapp.h"
#include "platform/sys/descriptorlimit.h"
#include "platform/sys/uniquefd.h"

namespace fs = std::filesystem;

namespace {

using benchtools::Bound;
using benchtools::Median;
using benchtools::PairedRatios;
using benchtools::PrintGoal;
using benchtools::RangeOf;

constexpr const char* kCardVersion = "v3";
constexpr uint32_t kSerial = 0x2024BEEF;
constexpr double kPeerDelaySeconds = 0.2;

struct CardShape {
    std::string name;
    int files = 0;
    int perFolder = 0;  // 0: all in one folder
    uint64_t minSize = 0, maxSize = 0;
};

struct Card {
    CardShape shape;
    int files = 0;
    uint64_t bytes = 0;
    std::string image;
    std::string tree;  // a tar of the card's files, for the host's floor
};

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
    std::vector<uint64_t> block(std::min<uint64_t>(1 << 17, size / 8 + 1));
    std::ofstream out(path, std::ios::binary);
    uint64_t x = seed * 2654435761u + 1;
    for (uint64_t done = 0; done < size;) {
        for (auto& w : block) w = Next(x);
        const uint64_t n = std::min<uint64_t>(size - done, block.size() * 8);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        done += n;
    }
}

std::string FolderOf(const CardShape& shape, int k) {
    if (shape.perFolder == 0) return "/DCIM/100ZELVN";
    return "/DCIM/" + std::to_string(100 + k / shape.perFolder) + "ZELVN";
}

bool ShortNamesOnly(const CardShape& shape) {
    return shape.perFolder == 0 || shape.perFolder > 100;
}

// Writes the card's files under `root`; returns their bytes.
uint64_t WriteStagingTree(const CardShape& shape, int files, const std::string& root) {
    uint64_t x = 42, total = 0;
    for (int k = 0; k < files; ++k) {
        const std::string dir = root + FolderOf(shape, k);
        if (k == 0 || (shape.perFolder != 0 && k % shape.perFolder == 0)) {
            fs::create_directories(dir);
        }
        const uint64_t size = shape.minSize + Next(x) % (shape.maxSize - shape.minSize + 1);
        // Long camera names where a folder holds few; in a big folder 8.3
        // names, which mtools can build without trying tails one by one.
        char name[40];
        std::snprintf(name, sizeof name, ShortNamesOnly(shape) ? "/P%07d.JPG" : "/IMG_%06d.JPG",
                      k + 1);
        WriteRandomFile(dir + name, size, k + 1);
        total += size;
    }
    return total;
}

// A FAT32 image large enough for the files with 4 KiB clusters and slack.
uint64_t ImageSectors(int files, uint64_t bytes) {
    const uint64_t clusters = bytes / 4096 + static_cast<uint64_t>(files) * 2 + 4096;
    const uint64_t kib = std::max<uint64_t>(clusters * 4 * 5 / 4, uint64_t{300} * 1024);
    return kib;  // mkfs.fat takes KiB blocks
}

// Builds the card once (published by rename, so two runs never see half of it).
Card PrepareCard(const CardShape& shape, double scale, const std::string& cache) {
    Card card{shape, std::max(10, static_cast<int>(shape.files * scale)), 0, {}, {}};
    const std::string stem = cache + "/" + shape.name + "-" + std::to_string(card.files);
    card.image = stem + ".img";
    card.tree = stem + ".tar";
    std::ifstream stamp(stem + ".ok");
    std::string version;
    if (stamp >> version >> card.bytes && version == kCardVersion && fs::exists(card.image) &&
        fs::exists(card.tree)) {
        return card;
    }
    std::printf("building the %s card, %d files (once)...\n", shape.name.c_str(), card.files);
    std::fflush(stdout);
    const std::string work = stem + ".build-" + std::to_string(getpid());
    fs::remove_all(work);
    fs::create_directories(work + "/staging");
    card.bytes = WriteStagingTree(shape, card.files, work + "/staging");
    char id[16];
    std::snprintf(id, sizeof id, "%08X", kSerial);
    const std::string img = work + "/card.img";
    if (Shell("mkfs.fat -C -F 32 -i " + std::string(id) + " -n BENCH " + img + " " +
              std::to_string(ImageSectors(card.files, card.bytes)) + " >/dev/null") != 0 ||
        Shell("mcopy -s -m -i " + img + " " + work + "/staging/DCIM ::/") != 0 ||
        Shell("tar -cf " + work + "/tree.tar -C " + work + "/staging DCIM") != 0) {
        std::fprintf(stderr, "could not build the %s card\n", shape.name.c_str());
        std::exit(1);
    }
    fs::rename(img, card.image);
    fs::rename(work + "/tree.tar", card.tree);
    std::ofstream(stem + ".ok") << kCardVersion << " " << card.bytes << "\n";
    fs::remove_all(work);
    return card;
}

void Warm(const std::string& file) {
    Shell("cat " + file + " >/dev/null");
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bench and ours talk over two pipes: "ready" and then the backup's
// seconds go up, "go" comes down.
constexpr char kReady = 'r';
constexpr char kGo = 'g';

struct Pipe {
    platform::UniqueFd read, write;
};

std::optional<Pipe> MakePipe() {
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    return Pipe{platform::UniqueFd(fds[0]), platform::UniqueFd(fds[1])};
}

// Moves all `size` bytes through `step` (read or write, whichever way); false
// on an error or at the end of the pipe (the other side has gone).
template <class Step>
bool Whole(Step step, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size) {
    auto* at = static_cast<char*>(data);
    return Whole([&](size_t done, size_t left) { return read(fd, at + done, left); }, size);
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* at = static_cast<const char*>(data);
    return Whole([&](size_t done, size_t left) { return write(fd, at + done, left); }, size);
}

// A child that died after it was ready must not take the bench with it:
// SIGPIPE is held back for the write and dropped if it came.
bool WriteToChild(int fd, char message) {
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    const bool ok = WriteAll(fd, &message, 1);
    if (!ok && errno == EPIPE) {
        const timespec now{};
        (void)sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

// The child's side: its ends of the pipes, and whether its time went back.
struct ChildRun {
    int32_t move = 0;
    int up = -1;
    int down = -1;
    bool reported = false;
};

// One backup of drive E: (the drive map in the current folder), once the
// bench says go; the program is up and waiting as when a card is put in.
class BenchWindow : public CMonitorDlg {
  public:
    explicit BenchWindow(ChildRun& run) : m_run(run) {}

  protected:
    BOOL OnInitDialog() override {
        const BOOL result = CMonitorDlg::OnInitDialog();
        m_backupRoot = fs::current_path().string() + "/out-zlv";
        m_moveAfterBackup = m_run.move;
        m_serialFilter = 0;
        char go = 0;
        if (WriteAll(m_run.up, &kReady, 1) && ReadAll(m_run.down, &go, 1) && go == kGo) {
            const auto start = std::chrono::steady_clock::now();
            BackupFiles('E' - 'A');
            // The plain backup leaves its copies to the writeback; durable
            // against durable, it ends with a sync as the peers do.
            if (m_run.move == 0) sync();
            const double seconds = SecondsSince(start);
            m_run.reported = WriteAll(m_run.up, &seconds, sizeof seconds);
        }
        EndDialog(IDOK);
        return result;
    }

  private:
    ChildRun& m_run;
};

class BenchApp : public CWinApp {
  public:
    explicit BenchApp(ChildRun& run) : m_run(run) {}
    BOOL InitInstance() override {
        BenchWindow window(m_run);
        window.DoModal();
        return FALSE;
    }

  private:
    ChildRun& m_run;
};

// The child: "--one plain|move UP DOWN", in a prepared run folder, with the
// pipe ends it was given.
int RunOne(char* self, const std::string& mode, const char* up, const char* down) {
    const platform::UniqueFd upFd(static_cast<int>(std::strtol(up, nullptr, 10)));
    const platform::UniqueFd downFd(static_cast<int>(std::strtol(down, nullptr, 10)));
    // Nothing the program starts may hold them and keep the bench waiting.
    (void)fcntl(upFd.get(), F_SETFD, FD_CLOEXEC);
    (void)fcntl(downFd.get(), F_SETFD, FD_CLOEXEC);
    ChildRun run{mode == "move" ? 1 : 0, upFd.get(), downFd.get()};
    // As the program does at its start.
    platform::RaiseDescriptorLimit(platform::kDescriptorsWanted);
    BenchApp app(run);
    char* args[] = {self, nullptr};
    app.Run(1, args);
    return run.reported ? 0 : 1;
}

struct Figure {
    double seconds = 0;
    long rssKiB = 0;
    double startSeconds = 0;  // ours: from the fork until it was ready
};

// Waits for a child: true when it exited with 0; its peak RSS in rssKiB.
bool Reap(pid_t pid, long& rssKiB) {
    if (pid < 0) return false;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return false;
    }
    rssKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a shell command in `dir` as a child of its own: wall time from its
// start to its end, and the peak RSS of its largest process.
Figure Timed(const std::string& command, const std::string& dir) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Figure f;
    const bool ok = Reap(pid, f.rssKiB);
    f.seconds = SecondsSince(start);
    if (!ok) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return f;
}

// Ours, started and waiting for the card; the bench's ends of the pipes.
struct Resident {
    pid_t pid = -1;
    platform::UniqueFd up, down;
    bool ready = false;
    double startSeconds = 0;
};

// In the forked child. The bench's ends are closed here, so that the bench
// going ends the wait for go; ours stay open over the exec.
[[noreturn]] void ExecResident(const std::string& self, const char* mode, const std::string& dir,
                               Pipe& up, Pipe& down) {
    up.read = platform::UniqueFd();
    down.write = platform::UniqueFd();
    const std::string upFd = std::to_string(up.write.get());
    const std::string downFd = std::to_string(down.read.get());
    if (fcntl(up.write.get(), F_SETFD, 0) != 0 || fcntl(down.read.get(), F_SETFD, 0) != 0 ||
        chdir(dir.c_str()) != 0) {
        _exit(127);
    }
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) (void)dup2(quiet, STDERR_FILENO);
    execl(self.c_str(), self.c_str(), "--one", mode, upFd.c_str(), downFd.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
}

// Forks ours in `dir` and waits until it is ready or has gone.
Resident StartResident(const std::string& self, const char* mode, const std::string& dir) {
    Resident ours;
    std::optional<Pipe> up = MakePipe(), down = MakePipe();
    if (!up || !down) {
        std::perror("pipe");
        return ours;
    }
    const auto start = std::chrono::steady_clock::now();
    ours.pid = fork();
    if (ours.pid == 0) ExecResident(self, mode, dir, *up, *down);
    // Only the child holds its ends now, so its end ends our reads.
    up->write = platform::UniqueFd();
    down->read = platform::UniqueFd();
    ours.up = std::move(up->read);
    ours.down = std::move(down->write);
    char ready = 0;
    ours.ready = ours.pid > 0 && ReadAll(ours.up.get(), &ready, 1) && ready == kReady;
    ours.startSeconds = SecondsSince(start);
    return ours;
}

// Lets ours back up and takes the time it reports; a child that went before
// it was ready or before it reported is a failed run, timed from go.
Figure FinishResident(Resident& ours, const char* name) {
    Figure f;
    f.startSeconds = ours.startSeconds;
    const auto go = std::chrono::steady_clock::now();
    double seconds = 0;
    const bool reported = ours.ready && WriteToChild(ours.down.get(), kGo) &&
                          ReadAll(ours.up.get(), &seconds, sizeof seconds);
    ours.down = platform::UniqueFd();
    const bool exited = Reap(ours.pid, f.rssKiB);
    f.seconds = reported ? seconds : SecondsSince(go);
    if (!ours.ready || !reported || !exited) {
        std::fprintf(stderr, "failed: %s (%s)\n", name,
                     !ours.ready ? "gone before it was ready"
                     : !reported ? "gone before it gave its time"
                                 : "exit status");
    }
    return f;
}

enum class Runner {
    Plain,
    Move,
    McopySync,
    SevenZipSync,
    Floor,
    DdRead,
    CardRead,
    CardWrite,
    ReadWrite
};
constexpr Runner kRunners[] = {Runner::Plain,        Runner::McopySync, Runner::Move,
                               Runner::SevenZipSync, Runner::Floor,     Runner::DdRead,
                               Runner::CardRead,     Runner::CardWrite, Runner::ReadWrite};

// How the bench was asked to run.
struct Options {
    int rounds = 5;
    double scale = 1;
    std::string cards;
    bool cardOnlyCold = false;  // cold: the card's pages alone dropped
    std::vector<Runner> runners;
};

bool IsOurs(Runner r) {
    return r == Runner::Plain || r == Runner::Move;
}

const char* NameOf(Runner r) {
    switch (r) {
        case Runner::Plain:
            return "ours, plain + sync";
        case Runner::Move:
            return "ours, move";
        case Runner::McopySync:
            return "mcopy -s -m + sync";
        case Runner::SevenZipSync:
            return "7z x + sync";
        case Runner::Floor:
            return "tar -x (memory) + sync";
        case Runner::DdRead:
            return "dd fsync + cold read";
        case Runner::CardRead:
            return "the card's bytes read";
        case Runner::CardWrite:
            return "as many written (fio)";
        case Runner::ReadWrite:
            return "the two at once";
    }
    return "";
}

// The disk's own part of a copy of the card, nothing copied: its bytes read
// (the files lie one after the other from the card's start), as many written
// durably, and the two at once. No copy takes less than its reads.
std::string DiskBoundCommand(Runner r, const Card& card, const std::string& image) {
    const std::string mib = std::to_string((card.bytes >> 20) + 1);
    std::string read = "dd if=" + image + " of=/dev/null bs=1M count=" + mib + " status=none";
    std::string write =
        "fio --name=durable --filename=out/fio.bin --rw=write --bs=1M --ioengine=psync "
        "--end_fsync=1 --size=" +
        mib + "M --output=/dev/null";
    if (r == Runner::CardRead) return read;
    if (r == Runner::CardWrite) return write;
    return read + " & " + write + "; wait";
}

// The shell line of a peer, run in its run folder; "" for ours.
std::string PeerCommand(Runner r, const Card& card, const std::string& image) {
    const std::string copy = "out/dd.bin";
    switch (r) {
        case Runner::Plain:
        case Runner::Move:
            return "";
        case Runner::McopySync:
            return "mcopy -s -m -n -i " + image + " '::/*' out/ && sync";
        case Runner::SevenZipSync:
            // 7z reads the FAT image itself.
            return "7z x -y -bd -bso0 -oout " + image + " && sync";
        case Runner::Floor:
            return "tar -xf " + card.tree + " -C out && sync";
        case Runner::DdRead:
            // The copy's pages dropped (iflag=nocache count=0) before it is read back.
            return "dd if=" + image + " of=" + copy +
                   " bs=1M count=" + std::to_string((card.bytes >> 20) + 1) +
                   " conv=fsync status=none && dd if=" + copy +
                   " iflag=nocache count=0 status=none && cat " + copy + " >/dev/null";
        case Runner::CardRead:
        case Runner::CardWrite:
        case Runner::ReadWrite:
            return DiskBoundCommand(r, card, image);
    }
    return "";
}

// The caches as the run wants them, then the delay before the start. What
// an earlier run left to the writeback must not be paid by this one (a sync
// would wait for it). The floor's tree is read from memory, warm or cold.
void PrepareCaches(Runner r, const Card& card, const std::string& image, bool cold,
                   const Options& options) {
    sync();
    if (cold && options.cardOnlyCold) {
        benchtools::DropPagesOf(image);
    } else if (cold) {
        benchtools::DropCaches();
    } else if (r != Runner::Floor) {
        Warm(image);
    }
    if (r == Runner::Floor) Warm(card.tree);
    std::this_thread::sleep_for(std::chrono::duration<double>(kPeerDelaySeconds));
}

// One timed run in a fresh folder under `scratch`; the folder is left for
// the caller to check and remove. Ours is up before the caches are
// prepared: a cold run is a cold card put into the running program.
Figure RunOnce(Runner r, const Card& card, const std::string& self, const std::string& run,
               bool cold, const Options& options) {
    fs::create_directories(run + "/out");
    std::string image = card.image;
    if (!IsOurs(r)) {
        PrepareCaches(r, card, image, cold, options);
        return Timed(PeerCommand(r, card, image), run);
    }
    fs::create_directories(run + "/drives");
    if (r == Runner::Move) {
        image = run + "/card.img";
        fs::copy_file(card.image, image);
    }
    fs::create_symlink(image, run + "/drives/E:");
    Resident ours = StartResident(self, r == Runner::Move ? "move" : "plain", run);
    if (ours.ready) PrepareCaches(r, card, image, cold, options);
    return FinishResident(ours, NameOf(r));
}

// Round 0 keeps its folders until the copies were compared with mcopy's
// (with ours, plain, where mcopy did not run).
bool CheckCopies(const std::map<Runner, std::string>& runs) {
    const std::string ours = "/out-zlv/BENCH/2024-BEEF/*/E";
    auto out = [&](Runner r) { return runs.at(r) + (IsOurs(r) ? ours : "/out"); };
    const Runner reference = runs.count(Runner::McopySync) != 0 ? Runner::McopySync : Runner::Plain;
    bool ok = true;
    for (const auto& [r, run] : runs) {
        if (r == reference || r == Runner::DdRead || r >= Runner::CardRead) continue;
        if (Shell("diff -rq " + out(reference) + " " + out(r) + " >/dev/null") != 0) {
            std::printf("  CHECK: %s's copy differs from %s's\n", NameOf(r), NameOf(reference));
            ok = false;
        }
    }
    if (runs.count(Runner::Move) != 0 && Shell("[ -z \"$(mdir -/ -b -i " + runs.at(Runner::Move) +
                                               "/card.img ::/ | grep -v '/$')\" ]") != 0) {
        std::printf("  CHECK: the moved card is not emptied\n");
        ok = false;
    }
    return ok;
}

using Samples = std::map<Runner, std::vector<Figure>>;

// Paired rounds: every runner once per round, the order reversed every other
// round so neither side always runs after the other.
Samples RunRounds(const Card& card, const std::string& self, const std::string& scratch, bool cold,
                  const Options& options, bool& copiesOk) {
    Samples samples;
    for (int round = 0; round < options.rounds; ++round) {
        std::vector<Runner> order = options.runners;
        if (round % 2 == 1) std::reverse(order.begin(), order.end());
        std::map<Runner, std::string> runs;
        for (Runner r : order) {
            const std::string run =
                scratch + "/run-" + std::to_string(round) + "-" + std::to_string(int(r));
            samples[r].push_back(RunOnce(r, card, self, run, cold, options));
            runs[r] = run;
            if (round != 0) fs::remove_all(run);
        }
        if (round == 0) {
            copiesOk = copiesOk && CheckCopies(runs);
            for (const auto& [r, run] : runs) fs::remove_all(run);
        }
    }
    return samples;
}

std::vector<double> SecondsOf(const std::vector<Figure>& f) {
    std::vector<double> out;
    out.reserve(f.size());
    for (const Figure& x : f) out.push_back(x.seconds);
    return out;
}

struct CardResult {
    Card card;
    bool cold = false;
    Samples samples;
    bool ran(Runner r) const { return samples.count(r) != 0; }
    std::vector<double> seconds(Runner r) const { return SecondsOf(samples.at(r)); }
};

// Ours' start, from the fork until it waits for the card; no user waits for
// it, so it stays out of the figures.
void PrintStart(const CardResult& c) {
    std::vector<double> starts;
    for (Runner r : {Runner::Plain, Runner::Move}) {
        if (!c.ran(r)) continue;
        for (const Figure& x : c.samples.at(r)) starts.push_back(x.startSeconds);
    }
    std::printf(
        "  %s  median %.3f s (not in the figures above: the program is resident when a card "
        "comes)\n",
        "ours, start of the process", Median(starts));
}

long PeakRss(const CardResult& c, Runner r) {
    long rss = 0;
    if (!c.ran(r)) return rss;
    for (const Figure& x : c.samples.at(r)) rss = std::max(rss, x.rssKiB);
    return rss;
}

void PrintCard(const CardResult& c) {
    std::printf("\n%s card, %d files, %.0f MB, %s\n", c.card.shape.name.c_str(), c.card.files,
                static_cast<double>(c.card.bytes) / 1e6, c.cold ? "cold" : "warm");
    std::printf("  %-24s %9s %19s %10s %8s  %s\n", "run", "median s", "range s", "us/file",
                "RSS MB", "its time / ours, plain+sync (range)");
    const std::vector<double> plain = c.seconds(Runner::Plain);
    for (Runner r : kRunners) {
        if (!c.ran(r)) continue;
        const benchtools::Range s = RangeOf(c.seconds(r));
        const benchtools::Range ratio = RangeOf(PairedRatios(c.seconds(r), plain));
        std::printf("  %-24s %9.3f %9.3f-%9.3f %10.1f %8.1f  %.2fx (%.2f-%.2f)\n", NameOf(r),
                    s.median, s.min, s.max, s.median * 1e6 / c.card.files,
                    static_cast<double>(PeakRss(c, r)) / 1024, ratio.median, ratio.min, ratio.max);
    }
    PrintStart(c);
}

// One goal of the card against one runner, where it ran; true when met or not run.
bool PrintRunnerGoal(const CardResult& c, const std::string& what, Runner other, bool over,
                     Bound bound, double limit) {
    if (!c.ran(other)) return true;
    const std::vector<double> plain = c.seconds(Runner::Plain);
    return PrintGoal(
        what, over ? PairedRatios(c.seconds(other), plain) : PairedRatios(plain, c.seconds(other)),
        bound, limit);
}

// Where the card's read alone ran: the most any copy of the card could stand
// over the peer in the same rounds, were its writes free. The disk's other
// parts (as many bytes written by fio, and the two at once) show in the table
// what the writes cost beside the reads.
void PrintReadBound(const CardResult& c, Runner peer, double goal) {
    if (!c.ran(Runner::CardRead) || !c.ran(peer)) return;
    const benchtools::Range bound =
        RangeOf(PairedRatios(c.seconds(peer), c.seconds(Runner::CardRead)));
    std::printf("  BOUND %s %s, %s over the card's read alone %.2fx (%.2f-%.2f); goal %.1fx: %s\n",
                c.card.shape.name.c_str(), c.cold ? "cold" : "warm", NameOf(peer), bound.median,
                bound.min, bound.max, goal, bound.median >= goal ? "reachable" : "out of reach");
}

// One card's goals; true when all were met.
bool PrintCardGoals(const CardResult& c) {
    const std::string what = c.card.shape.name + (c.cold ? " cold" : " warm");
    const bool photos = c.card.shape.name == "photos";
    const bool tiny = c.card.shape.name.rfind("tiny", 0) == 0;
    const double peerGoal = photos ? 2.0 : 1.2;
    bool met = true;
    const bool mcopy = PrintRunnerGoal(c, what + ", mcopy+sync over ours", Runner::McopySync, true,
                                       Bound::AtLeast, peerGoal);
    const bool sevenZip = PrintRunnerGoal(c, what + ", 7z x+sync over ours", Runner::SevenZipSync,
                                          true, Bound::AtLeast, peerGoal);
    // On tiny files the peers stand at the host's floor for one thread: there
    // the goal is to stay within 1.05x of it.
    const bool floor = PrintRunnerGoal(c, what + ", floor (tar -x+sync) over ours", Runner::Floor,
                                       true, Bound::AtLeast, 1 / 1.05);
    met &= tiny ? floor : mcopy && sevenZip;
    if (c.ran(Runner::Move)) {
        const std::vector<double> move = c.seconds(Runner::Move);
        met &= PrintGoal(what + ", move over plain", PairedRatios(move, c.seconds(Runner::Plain)),
                         Bound::AtMost, 1.25);
        if (c.ran(Runner::DdRead)) {
            met &= PrintGoal(what + ", move over dd fsync + cold read",
                             PairedRatios(move, c.seconds(Runner::DdRead)), Bound::AtMost, 1.3);
        }
    }
    PrintReadBound(c, Runner::McopySync, peerGoal);
    PrintReadBound(c, Runner::SevenZipSync, 1.2);
    const long rss = std::max(PeakRss(c, Runner::Plain), PeakRss(c, Runner::Move));
    const bool rssMet = rss <= 40L * 1024;
    std::printf("  GOAL %-52s %.1f MB, <= 40 MB: %s\n", (what + ", peak RSS").c_str(),
                static_cast<double>(rss) / 1024, rssMet ? "pass" : "FAIL");
    return met && rssMet;
}

bool PrintGoals(const std::vector<CardResult>& results) {
    std::printf("\ngoals (ratio: the other's time over ours, median of paired rounds)\n");
    std::map<bool, std::map<std::string, double>> perFile;
    bool met = true;
    for (const CardResult& c : results) {
        met &= PrintCardGoals(c);
        perFile[c.cold][c.card.shape.name] = Median(c.seconds(Runner::Plain)) / c.card.files;
    }
    for (const auto& [cold, cards] : perFile) {
        if (cards.count("tiny") == 0 || cards.count("tiny2k5") == 0) continue;
        const double growth = cards.at("tiny") / cards.at("tiny2k5");
        std::printf("  GOAL %-52s %.2fx, <= 1.25x: %s\n",
                    cold ? "time per file, tiny over tiny2k5, cold"
                         : "time per file, tiny over tiny2k5, warm",
                    growth, growth <= 1.25 ? "pass" : "FAIL");
        met &= growth <= 1.25;
    }
    std::printf("  (tiny cards: the floor's goal stands for the peers'; see bench/README.md)\n");
    return met;
}

std::vector<CardShape> ChosenCards(const std::string& pick) {
    std::vector<CardShape> all = {
        {"photos", 150, 30, 3'000'000, 8'000'000}, {"nested", 20'000, 100, 1'000, 20'000},
        {"flat", 20'000, 0, 1'000, 20'000},        {"tiny2k5", 2'500, 1'000, 1, 512},
        {"tiny", 100'000, 1'000, 1, 512},
    };
    if (pick.empty()) return all;
    std::vector<CardShape> out;
    const std::string wanted = "," + pick + ",";
    for (const CardShape& c : all) {
        if (wanted.find("," + c.name + ",") != std::string::npos) out.push_back(c);
    }
    return out;
}

std::string MakeScratch() {
    std::string pattern = (fs::temp_directory_path() / "zlv-filebench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

// The runners named (all where none is), ours, plain, always among them.
std::vector<Runner> ChosenRunners(const std::string& pick) {
    static const std::pair<Runner, const char*> kNames[] = {
        {Runner::Plain, "plain"},     {Runner::McopySync, "mcopy"}, {Runner::Move, "move"},
        {Runner::SevenZipSync, "7z"}, {Runner::Floor, "floor"},     {Runner::DdRead, "dd"},
        {Runner::CardRead, "read"},   {Runner::CardWrite, "write"}, {Runner::ReadWrite, "both"}};
    std::vector<Runner> out;
    const std::string wanted = "," + pick + ",";
    for (const auto& [r, name] : kNames) {
        if (pick.empty() || r == Runner::Plain ||
            wanted.find("," + std::string(name) + ",") != std::string::npos) {
            out.push_back(r);
        }
    }
    return out;
}

Options OptionsOf(int argc, char** argv) {
    using benchtools::Setting;
    Options o;
    o.rounds =
        std::max(1, std::atoi(Setting(argc, argv, "rounds", "ZLV_BENCH_ROUNDS", "5").c_str()));
    o.scale = std::atof(Setting(argc, argv, "scale", "ZLV_BENCH_SCALE", "1").c_str());
    o.cards = Setting(argc, argv, "cards", "ZLV_BENCH_CARDS", "");
    o.cardOnlyCold = Setting(argc, argv, "cold", "ZLV_BENCH_COLD", "") == "card";
    o.runners = ChosenRunners(Setting(argc, argv, "runners", "ZLV_BENCH_RUNNERS", ""));
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--one") {
        return RunOne(argv[0], argv[2], argv[3], argv[4]);
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    const Options options = OptionsOf(argc, argv);
    const std::string cache = (fs::temp_directory_path() / "zlv-filebench-cards").string();
    fs::create_directories(cache);
    const std::string scratch = MakeScratch();
    const bool canDrop = geteuid() == 0;
    std::printf("scale %.3g, %d paired rounds, scratch %s%s%s\n", options.scale, options.rounds,
                scratch.c_str(), canDrop ? "" : " (not root: warm only)",
                options.cardOnlyCold ? ", cold: the card's pages alone dropped" : "");

    std::vector<CardResult> results;
    bool copiesOk = true;
    for (const CardShape& shape : ChosenCards(options.cards)) {
        const Card card = PrepareCard(shape, options.scale, cache);
        for (bool cold : {false, true}) {
            if (cold && !canDrop) continue;
            CardResult c{card, cold, RunRounds(card, self, scratch, cold, options, copiesOk)};
            PrintCard(c);
            std::fflush(stdout);
            results.push_back(std::move(c));
        }
    }
    const bool met = PrintGoals(results);
    std::printf("copies (ours, 7z's, the tar's) equal mcopy -s and moved cards emptied: %s\n",
                copiesOk ? "yes" : "NO");
    fs::remove_all(scratch);
    return copiesOk && met ? 0 : 1;
}
