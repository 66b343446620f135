// The file backup beside its peers on four cards: photos (150 files of 3-8
// MB), 20,000 small files nested 100 per folder, 20,000 small files in one
// folder, 100,000 tiny files (and 2,500 of them, for the time per file).
// Peers: mcopy -s -m and 7z x, each also followed by a sync (ours ends
// durable), and dd of the same bytes with conv=fsync. Every figure is the
// median of paired rounds (ours and the peers alternating in one run), warm
// and, as root, cold; the table gives each ratio with its range, and the
// goals are printed against the figures. Not part of ctest.
//
// Ours is timed as it is used: the program is already running (it lives in
// the notification area from login) when the card comes. Each run starts a
// child with the whole app and its window; once it is up and waiting, the
// bench prepares the caches (a cold run is a cold card put into the running
// program), lets it go, and takes the backup's own time. The start of the
// process is printed apart, below each card's table. The peers are started
// and timed whole, after the caches are prepared.
//
// ZLV_BENCH_SCALE (default 1) scales the number of files, ZLV_BENCH_ROUNDS
// (default 3) the rounds, ZLV_BENCH_CARDS (e.g. "photos,tiny") picks cards,
// ZLV_BENCH_COLD=card makes cold runs drop the card's pages alone.
// Cards are kept between runs under $TMPDIR/zlv-filebench-cards; every run
// works in a scratch folder of its own.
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
#include "framework/winapp.h"
#include "platform/sys/uniquefd.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCardVersion = "v2";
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
};

double EnvNumber(const char* name, double fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atof(value) : fallback;
}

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
    Card card{shape, std::max(10, static_cast<int>(shape.files * scale)), 0, {}};
    const std::string stem = cache + "/" + shape.name + "-" + std::to_string(card.files);
    card.image = stem + ".img";
    std::ifstream stamp(stem + ".ok");
    std::string version;
    if (stamp >> version >> card.bytes && version == kCardVersion && fs::exists(card.image)) {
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
        Shell("mcopy -s -m -i " + img + " " + work + "/staging/DCIM ::/") != 0) {
        std::fprintf(stderr, "could not build the %s card\n", shape.name.c_str());
        std::exit(1);
    }
    fs::rename(img, card.image);
    std::ofstream(stem + ".ok") << kCardVersion << " " << card.bytes << "\n";
    fs::remove_all(work);
    return card;
}

bool DropCaches() {
    if (geteuid() != 0) return false;
    sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
    return true;
}

// ZLV_BENCH_COLD=card drops only the card's pages: a card put into the
// running program, whose own code and fonts stay in memory.
bool CardOnlyCold() {
    const char* value = std::getenv("ZLV_BENCH_COLD");
    return value != nullptr && std::string(value) == "card";
}

void DropCardPages(const std::string& image) {
    const int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

void Warm(const std::string& image) {
    Shell("cat " + image + " >/dev/null");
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

enum class Runner { Plain, Move, Mcopy, McopySync, SevenZip, SevenZipSync, Dd };
constexpr Runner kRunners[] = {Runner::Plain,    Runner::Mcopy,        Runner::McopySync,
                               Runner::SevenZip, Runner::SevenZipSync, Runner::Move,
                               Runner::Dd};

bool IsOurs(Runner r) {
    return r == Runner::Plain || r == Runner::Move;
}

const char* NameOf(Runner r) {
    switch (r) {
        case Runner::Plain:
            return "ours, plain";
        case Runner::Move:
            return "ours, move";
        case Runner::Mcopy:
            return "mcopy -s -m";
        case Runner::McopySync:
            return "mcopy -s -m + sync";
        case Runner::SevenZip:
            return "7z x";
        case Runner::SevenZipSync:
            return "7z x + sync";
        case Runner::Dd:
            return "dd conv=fsync";
    }
    return "";
}

// The shell line of a peer, run in its run folder; "" for ours.
std::string PeerCommand(Runner r, const Card& card, const std::string& image) {
    std::string mcopy = "mcopy -s -m -n -i " + image + " '::/*' out/";
    // 7z reads the FAT image itself.
    std::string sevenZip = "7z x -y -bd -bso0 -oout " + image;
    switch (r) {
        case Runner::Plain:
        case Runner::Move:
            return "";
        case Runner::Mcopy:
            return mcopy;
        case Runner::McopySync:
            return mcopy + " && sync";
        case Runner::SevenZip:
            return sevenZip;
        case Runner::SevenZipSync:
            return sevenZip + " && sync";
        case Runner::Dd:
            return "dd if=" + image +
                   " of=out/dd.bin bs=1M count=" + std::to_string((card.bytes >> 20) + 1) +
                   " conv=fsync status=none";
    }
    return "";
}

// The caches as the run wants them, then the delay before the start. What
// an earlier run left to the writeback must not be paid by this one (a sync
// would wait for it).
void PrepareCaches(const std::string& image, bool cold) {
    sync();
    if (cold && CardOnlyCold()) {
        DropCardPages(image);
    } else if (cold) {
        DropCaches();
    } else {
        Warm(image);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kPeerDelaySeconds));
}

// One timed run in a fresh folder under `scratch`; the folder is left for
// the caller to check and remove. Ours is up before the caches are
// prepared: a cold run is a cold card put into the running program.
Figure RunOnce(Runner r, const Card& card, const std::string& self, const std::string& run,
               bool cold) {
    fs::create_directories(run + "/out");
    std::string image = card.image;
    if (!IsOurs(r)) {
        PrepareCaches(image, cold);
        return Timed(PeerCommand(r, card, image), run);
    }
    fs::create_directories(run + "/drives");
    if (r == Runner::Move) {
        image = run + "/card.img";
        fs::copy_file(card.image, image);
    }
    fs::create_symlink(image, run + "/drives/E:");
    Resident ours = StartResident(self, r == Runner::Move ? "move" : "plain", run);
    if (ours.ready) PrepareCaches(image, cold);
    return FinishResident(ours, NameOf(r));
}

// Round 0 keeps its folders until the copies were compared with mcopy's.
bool CheckCopies(const std::map<Runner, std::string>& runs) {
    const std::string peer = runs.at(Runner::Mcopy) + "/out";
    const std::string ours = "/out-zlv/BENCH/2024-BEEF/*/E";
    auto same = [&](Runner r) {
        return Shell("diff -rq " + peer + " " + runs.at(r) + ours + " >/dev/null") == 0;
    };
    const bool emptied = Shell("[ -z \"$(mdir -/ -b -i " + runs.at(Runner::Move) +
                               "/card.img ::/ | grep -v '/$')\" ]") == 0;
    const bool plain = same(Runner::Plain), move = same(Runner::Move);
    const bool sevenZip =
        Shell("diff -rq " + peer + " " + runs.at(Runner::SevenZip) + "/out >/dev/null") == 0;
    if (!plain || !move || !emptied || !sevenZip) {
        std::printf(
            "  CHECK: plain copy equals mcopy's: %s; move's: %s; moved card emptied: %s; "
            "7z's equals mcopy's: %s\n",
            plain ? "yes" : "NO", move ? "yes" : "NO", emptied ? "yes" : "NO",
            sevenZip ? "yes" : "NO");
    }
    return plain && move && emptied && sevenZip;
}

using Samples = std::map<Runner, std::vector<Figure>>;

// Paired rounds: every runner once per round, the order reversed every other
// round so neither side always runs after the other.
Samples RunRounds(const Card& card, const std::string& self, const std::string& scratch, int rounds,
                  bool cold, bool& copiesOk) {
    Samples samples;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Runner> order(std::begin(kRunners), std::end(kRunners));
        if (round % 2 == 1) std::reverse(order.begin(), order.end());
        std::map<Runner, std::string> runs;
        for (Runner r : order) {
            const std::string run =
                scratch + "/run-" + std::to_string(round) + "-" + std::to_string(int(r));
            samples[r].push_back(RunOnce(r, card, self, run, cold));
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<double> SecondsOf(const std::vector<Figure>& f) {
    std::vector<double> out;
    out.reserve(f.size());
    for (const Figure& x : f) out.push_back(x.seconds);
    return out;
}

// Per round: the peer's time over ours (above 1: we are faster).
std::vector<double> Ratios(const std::vector<Figure>& peer, const std::vector<Figure>& ours) {
    std::vector<double> out;
    for (size_t k = 0; k < peer.size() && k < ours.size(); ++k) {
        out.push_back(peer[k].seconds / ours[k].seconds);
    }
    return out;
}

struct Ratio {
    double median = 0, low = 0, high = 0;
};

Ratio RatioOf(const std::vector<double>& v) {
    return {Median(v), *std::min_element(v.begin(), v.end()),
            *std::max_element(v.begin(), v.end())};
}

struct CardResult {
    Card card;
    bool cold = false;
    Samples samples;
};

// Ours' start, from the fork until it waits for the card; no user waits for
// it, so it stays out of the figures.
void PrintStart(const CardResult& c) {
    std::vector<double> starts;
    for (Runner r : {Runner::Plain, Runner::Move}) {
        for (const Figure& x : c.samples.at(r)) starts.push_back(x.startSeconds);
    }
    std::printf(
        "  %s  median %.3f s (not in the figures above: the program is resident when a card "
        "comes)\n",
        "ours, start of the process", Median(starts));
}

void PrintCard(const CardResult& c) {
    std::printf("\n%s card, %d files, %.0f MB, %s\n", c.card.shape.name.c_str(), c.card.files,
                static_cast<double>(c.card.bytes) / 1e6, c.cold ? "cold" : "warm");
    std::printf("  %-20s %9s %19s %10s %8s  %s\n", "run", "median s", "range s", "us/file",
                "RSS MB", "ratio to ours, plain (range)");
    const auto& plain = c.samples.at(Runner::Plain);
    for (Runner r : kRunners) {
        const auto& f = c.samples.at(r);
        const std::vector<double> s = SecondsOf(f);
        long rss = 0;
        for (const Figure& x : f) rss = std::max(rss, x.rssKiB);
        const Ratio ratio = RatioOf(Ratios(f, plain));
        std::printf("  %-20s %9.3f %9.3f-%9.3f %10.1f %8.1f  %.2fx (%.2f-%.2f)\n", NameOf(r),
                    Median(s), *std::min_element(s.begin(), s.end()),
                    *std::max_element(s.begin(), s.end()), Median(s) * 1e6 / c.card.files,
                    static_cast<double>(rss) / 1024, ratio.median, ratio.low, ratio.high);
    }
    PrintStart(c);
}

std::string Verdict(bool met) {
    return met ? "met" : "NOT met";
}

long PeakRss(const CardResult& c, Runner r) {
    long rss = 0;
    for (const Figure& x : c.samples.at(r)) rss = std::max(rss, x.rssKiB);
    return rss;
}

void PrintGoals(const std::vector<CardResult>& results) {
    std::printf("\ngoals\n");
    std::map<bool, std::map<std::string, double>> perFile;
    for (const CardResult& c : results) {
        const auto& plain = c.samples.at(Runner::Plain);
        const Ratio sync = RatioOf(Ratios(c.samples.at(Runner::McopySync), plain));
        const Ratio mcopy = RatioOf(Ratios(c.samples.at(Runner::Mcopy), plain));
        const Ratio move = RatioOf(Ratios(c.samples.at(Runner::Move), plain));
        const Ratio sevenZip = RatioOf(Ratios(c.samples.at(Runner::SevenZipSync), plain));
        const double syncGoal = c.card.shape.name == "photos" ? 2.0 : 1.0;
        const char* mode = c.cold ? "cold" : "warm";
        const std::string& name = c.card.shape.name;
        std::printf("  %-6s %-7s plain vs mcopy+sync %.2fx, goal >= %.1fx: %s\n", name.c_str(),
                    mode, sync.median, syncGoal, Verdict(sync.median >= syncGoal).c_str());
        std::printf("  %-6s %-7s plain vs mcopy      %.2fx, stretch >= 1.0x: %s\n", name.c_str(),
                    mode, mcopy.median, Verdict(mcopy.median >= 1.0).c_str());
        std::printf("  %-6s %-7s plain vs 7z x+sync  %.2fx\n", name.c_str(), mode, sevenZip.median);
        std::printf("  %-6s %-7s move / plain        %.2fx, goal <= 2.0x: %s\n", name.c_str(), mode,
                    move.median, Verdict(move.median <= 2.0).c_str());
        // What the disk alone takes to write the card's bytes durably: a bound
        // on the move that no bookkeeping of ours can lift.
        const Ratio disk = RatioOf(Ratios(c.samples.at(Runner::Move), c.samples.at(Runner::Dd)));
        std::printf("  %-6s %-7s move / dd conv=fsync %.2fx (%.2f-%.2f)\n", name.c_str(), mode,
                    disk.median, disk.low, disk.high);
        const long rss = std::max(PeakRss(c, Runner::Plain), PeakRss(c, Runner::Move));
        std::printf("  %-6s %-7s peak RSS            %.1f MB, goal <= 40 MB: %s\n", name.c_str(),
                    mode, static_cast<double>(rss) / 1024, Verdict(rss <= 40L * 1024).c_str());
        perFile[c.cold][name] = Median(SecondsOf(plain)) / c.card.files;
    }
    for (const auto& [cold, cards] : perFile) {
        if (cards.count("tiny") == 0 || cards.count("tiny2k5") == 0) continue;
        const double growth = cards.at("tiny") / cards.at("tiny2k5");
        std::printf(
            "  time per file, tiny card against its 2,500-file cut (%s): %.2fx, "
            "flat (<= 1.25x): %s\n",
            cold ? "cold" : "warm", growth, Verdict(growth <= 1.25).c_str());
    }
}

std::vector<CardShape> ChosenCards() {
    std::vector<CardShape> all = {
        {"photos", 150, 30, 3'000'000, 8'000'000}, {"nested", 20'000, 100, 1'000, 20'000},
        {"flat", 20'000, 0, 1'000, 20'000},        {"tiny2k5", 2'500, 1'000, 1, 512},
        {"tiny", 100'000, 1'000, 1, 512},
    };
    const char* pick = std::getenv("ZLV_BENCH_CARDS");
    if (pick == nullptr || *pick == '\0') return all;
    std::vector<CardShape> out;
    const std::string wanted = std::string(",") + pick + ",";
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--one") {
        return RunOne(argv[0], argv[2], argv[3], argv[4]);
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    const double scale = EnvNumber("ZLV_BENCH_SCALE", 1.0);
    const int rounds = std::max(1, static_cast<int>(EnvNumber("ZLV_BENCH_ROUNDS", 3)));
    const std::string cache = (fs::temp_directory_path() / "zlv-filebench-cards").string();
    fs::create_directories(cache);
    const std::string scratch = MakeScratch();
    const bool canDrop = geteuid() == 0;
    std::printf("scale %.3g, %d paired rounds, scratch %s%s%s\n", scale, rounds, scratch.c_str(),
                canDrop ? "" : " (not root: warm only)",
                CardOnlyCold() ? ", cold: the card's pages alone dropped" : "");

    std::vector<CardResult> results;
    bool copiesOk = true;
    for (const CardShape& shape : ChosenCards()) {
        const Card card = PrepareCard(shape, scale, cache);
        for (bool cold : {false, true}) {
            if (cold && !canDrop) continue;
            CardResult c{card, cold, RunRounds(card, self, scratch, rounds, cold, copiesOk)};
            PrintCard(c);
            std::fflush(stdout);
            results.push_back(std::move(c));
        }
    }
    PrintGoals(results);
    std::printf("copies (ours, 7z's) equal mcopy -s and moved cards emptied: %s\n",
                copiesOk ? "yes" : "NO");
    fs::remove_all(scratch);
    return copiesOk ? 0 : 1;
}
