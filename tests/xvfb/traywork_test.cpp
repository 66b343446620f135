// A backup in the real window under Xvfb, with a notification area on the
// test's own session bus as a desktop offers it: the bar and the tray's tip
// follow the file phase, the tray's 中止 ends the backup, and a refused card in
// an automatic run holds up no other.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>

#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"
#include "tests/support/volumemedia.h"
#include "tests/xvfb/mockservice.h"
#include "tests/xvfb/readthrottle.h"
#include "tests/xvfb/sessionbus.h"
#include "tests/xvfb/statusnotifier.h"
#include "tests/xvfb/xserver.h"

namespace xvfbtest {
namespace {

namespace fs = std::filesystem;
using testsupport::Quote;

constexpr const char* kIdleTip = "Zelvan version 1.0.0";

// A window as import captures it: rows of RGB bytes.
struct Capture {
    int width = 0, height = 0;
    std::string rgb;
};

std::optional<Capture> CaptureWindow(const XServer& server, const std::string& window,
                                     const std::string& path) {
    if (testsupport::Run(server.On("import -window " + window + " -depth 8 " + Quote(path)))
            .status != 0) {
        return std::nullopt;
    }
    std::istringstream in(testsupport::ReadFile(path));
    std::string magic;
    int depth = 0;
    Capture c;
    in >> magic >> c.width >> c.height >> depth;
    in.get();
    if (magic != "P6" || depth != 255 || c.width <= 0 || c.height <= 0) return std::nullopt;
    c.rgb.assign(std::istreambuf_iterator<char>(in), {});
    if (c.rgb.size() < static_cast<size_t>(c.width) * c.height * 3) return std::nullopt;
    return c;
}

// The pixels of the progress bar (43,257 221x9 of the main window's 362x267
// dialog units) that differ from the bar before any work: its filled part.
long long FilledPixels(const Capture& empty, const Capture& now) {
    if (empty.width != now.width || empty.height != now.height) return -1;
    long long differing = 0;
    for (int y = now.height * 257 / 267 + 1; y < now.height * 266 / 267 - 1; ++y) {
        for (int x = now.width * 43 / 362 + 1; x < now.width * 264 / 362 - 1; ++x) {
            const size_t at = (static_cast<size_t>(y) * now.width + x) * 3;
            if (empty.rgb.compare(at, 3, now.rgb, at, 3) != 0) ++differing;
        }
    }
    return differing;
}

// The file phase's percentage in the tip; nullopt in any other tip.
std::optional<int> FilePercent(const std::optional<std::string>& tip) {
    std::smatch m;
    static const std::regex percent("^Zelvan - E: ファイルバックアップ ([0-9]+)%");
    if (!tip || !std::regex_search(*tip, m, percent)) return std::nullopt;
    return std::stoi(m[1]);
}

// Regular files below a folder, by their path inside it.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
    }
    return files;
}

bool SameFile(const std::string& a, const std::string& b) {
    return fs::is_regular_file(a) && fs::is_regular_file(b) &&
           testsupport::Run("cmp -s " + Quote(a) + " " + Quote(b)).status == 0;
}

// The card's tree as mtools extracts it.
void Extract(const std::string& volume, const std::string& folder) {
    fs::create_directories(folder);
    testsupport::RunChecked("mcopy -s -n -i " + Quote(volume) + " '::/*' " + Quote(folder + "/"));
}

class TrayHostedRun : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = MissingForWindow(
            {"Xvfb", "dbus-daemon", "gdbus", "import", "mkfs.fat", "mcopy", "fsck.fat"});
        if (!missing.empty()) GTEST_SKIP() << missing;
        const std::string python = MockPython();
        if (python.empty()) GTEST_SKIP() << "python3-dbusmock is needed";
        server = std::make_unique<XServer>();
        if (server->Display().empty()) GTEST_SKIP() << "Xvfb did not start";
        bus = std::make_unique<SessionBus>();
        ASSERT_FALSE(bus->Address().empty()) << "dbus-daemon did not start";
        notifications = std::make_unique<NotificationService>(python, bus->Address(),
                                                              dir / "notifications.log", 1);
        ASSERT_TRUE(notifications->Ready()) << "the stand-in notification service did not start";
        host = std::make_unique<StatusNotifierHost>(python, bus->Address(), dir / "watcher.log");
        ASSERT_TRUE(host->Ready()) << "the stand-in notification area did not start";
    }
    void TearDown() override {
        if (program && program->Running()) {
            program->Signal(SIGTERM);
            EXPECT_TRUE(program->WaitForExit()) << program->Log();
        }
    }
    // The program with its icon in the notification area.
    void StartProgram(const std::map<std::string, std::string>& settings) {
        e2etest::WriteSettings(dir.path(), settings);
        program = std::make_unique<WindowedProgram>(*server, dir.path());
        program->SetEnvironment("DBUS_SESSION_BUS_ADDRESS", bus->Address());
        ASSERT_TRUE(program->Start()) << program->Log();
        ASSERT_TRUE(WaitUntil([&] { return !host->Item().empty(); }))
            << "the icon did not come to the notification area\n"
            << program->Log();
        icon = std::make_unique<TrayItem>(bus->Address(), host->Item());
    }
    bool Noticed(const std::string& text) const {
        for (const std::string& call : notifications->NotifyCalls()) {
            if (call.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::string Notices() const {
        std::string all;
        for (const std::string& call : notifications->NotifyCalls()) all += call + "\n";
        return all;
    }

    testsupport::TempDir dir;
    std::unique_ptr<XServer> server;
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<StatusNotifierHost> host;
    std::unique_ptr<WindowedProgram> program;
    std::unique_ptr<TrayItem> icon;
};

// A card of 100 MB, most of it in photos, made with mkfs.fat and mcopy.
constexpr char kFill[] = R"(
mkdir -p "$S/DCIM/100CAM" "$S/MISC"
for i in $(seq -w 1 36); do head -c 2500000 /dev/urandom > "$S/DCIM/100CAM/IMG_00$i.JPG"; done
head -c 1000 /dev/urandom > "$S/MISC/NOTE.TXT"
mkfs.fat -C -n CARD -i 1A2B3C4D "$C" 102400 >/dev/null
mcopy -s -i "$C" "$S/DCIM" "$S/MISC" ::/
)";

struct StopCase {
    const char* name;
    const char* move;
};

class StoppedFromTheTray : public TrayHostedRun, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedFromTheTray, AfterTheBarAndTipMovedKeepsWholeCopiesOfTheCard) {
    if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string card = dir / "card.img";
    testsupport::RunChecked("S=" + Quote(dir / "src") + " C=" + Quote(card) + " sh -e -c " +
                            Quote(kFill));
    Extract(card, dir / "before");
    testsupport::FreeLoopDevice loop;
    if (loop.path().empty()) GTEST_SKIP() << "no free loop device";
    // About 24 s for the card, long enough to watch whatever the machine: the
    // notification area shows the backup's first notice, not the tip, for 10 s.
    const ReadThrottle throttle(loop.path(), 4u << 20);
    if (!throttle.Reason().empty()) GTEST_SKIP() << throttle.Reason();
    testsupport::LinkDrive(dir.path(), 'E', loop.path());
    StartProgram({{"DRV-04", "1"}, {"DOIMAGE", "0"}, {"DOFILE", "1"}, {"MOVE", GetParam().move}});
    ASSERT_TRUE(throttle.Add(program->Pid()));
    const std::optional<Capture> empty = CaptureWindow(*server, program->Window(), dir / "0.ppm");
    ASSERT_TRUE(empty.has_value());
    if (!loop.Attach(card)) GTEST_SKIP() << loop.path() << " was taken meanwhile";

    // The tip names the drive, the phase and how far it is; the bar moves with it.
    std::optional<int> first, later;
    ASSERT_TRUE(WaitUntil([&] { return (first = FilePercent(icon->Tip())).value_or(0) >= 5; }))
        << icon->Tip().value_or("(no tip)") << "\n"
        << program->Log();
    const std::optional<Capture> early = CaptureWindow(*server, program->Window(), dir / "1.ppm");
    ASSERT_TRUE(WaitUntil([&] {
        return (later = FilePercent(icon->Tip())).value_or(0) >= *first + 10;
    })) << "from "
        << *first << "% to " << icon->Tip().value_or("(no tip)") << "\n"
        << Notices() << program->Log();
    const std::optional<Capture> on = CaptureWindow(*server, program->Window(), dir / "2.ppm");
    ASSERT_TRUE(early && on);
    ASSERT_LT(*later, 100) << "the backup ended before it could be stopped";
    EXPECT_GT(FilledPixels(*empty, *early), 0) << "at " << *first << "%";
    EXPECT_GT(FilledPixels(*empty, *on), FilledPixels(*empty, *early))
        << "the bar stood still from " << *first << "% to " << *later << "%";

    ASSERT_TRUE(icon->Choose("中止")) << "no stop item while the backup ran";
    EXPECT_TRUE(WaitUntil([&] { return Noticed("ドライブ 'E' のバックアップを中止しました"); }))
        << Notices() << program->Log();
    EXPECT_TRUE(WaitUntil([&] { return icon->Tip() == kIdleTip; })) << icon->Tip().value_or("");
    EXPECT_FALSE(Noticed("終了しました")) << Notices();
    program->Signal(SIGTERM);
    ASSERT_TRUE(program->WaitForExit()) << program->Log();

    const std::string root = dir / "BACKUP";
    const std::vector<std::string> trees =
        e2etest::FileBackupsOf(root, e2etest::Card{card, 0x1A2B3C4D, "CARD"}, 'E');
    ASSERT_EQ(trees.size(), 1u) << program->Log();
    EXPECT_EQ(testsupport::FilesBelow(root, ".zlvpart-"), 0);
    // What was copied is whole and the card's; what is left on the card is
    // unchanged; together they are the whole card.
    const std::vector<std::string> copied = FilesIn(trees[0]);
    EXPECT_FALSE(copied.empty());
    for (const std::string& file : copied) {
        EXPECT_TRUE(SameFile(trees[0] + "/" + file, dir / "before/" + file)) << file;
    }
    Extract(loop.path(), dir / "after");
    for (const std::string& file : FilesIn(dir / "after")) {
        EXPECT_TRUE(SameFile(dir / "after/" + file, dir / "before/" + file)) << file;
    }
    for (const std::string& file : FilesIn(dir / "before")) {
        const bool kept = SameFile(dir / "after/" + file, dir / "before/" + file);
        const bool safe = SameFile(trees[0] + "/" + file, dir / "before/" + file);
        EXPECT_TRUE(kept || safe) << file << " is lost";
    }
    const testsupport::CommandResult fsck = testsupport::Run("fsck.fat -n " + Quote(loop.path()));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

INSTANTIATE_TEST_SUITE_P(Modes, StoppedFromTheTray,
                         ::testing::Values(StopCase{"Backup", "0"}, StopCase{"Move", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unattended, a card that is not FAT is told in a notice; the FAT card after
// it is backed up in the same run with no click, and no box waits for one.
TEST_F(TrayHostedRun, ACardThatIsNotFatHoldsUpNoOther) {
    e2etest::MakeNtfsImage(dir / "d.img", "WINDOWS");
    const e2etest::Card card = e2etest::MakeCard(dir / "e.img", 0x1A2B003C, "CARD");
    StartProgram({{"DRV-03", "1"}, {"DRV-04", "1"}, {"DOIMAGE", "0"}, {"DOFILE", "1"}});
    e2etest::ReplaceDrive(dir.path(), 'D', dir / "d.img");
    e2etest::ReplaceDrive(dir.path(), 'E', card.image);
    ASSERT_TRUE(WaitUntil([&] { return Noticed("ドライブ 'E' のバックアップが終了しました"); }))
        << Notices() << program->Log();
    EXPECT_TRUE(Noticed("ドライブ 'D' : " + std::string(e2etest::kNotFatNotice))) << Notices();
    const std::vector<std::string> trees = e2etest::FileBackupsOf(dir / "BACKUP", card, 'E');
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(e2etest::CompareTree(card.image, trees[0], dir / "extract"), "");
    const testsupport::CommandResult boxes =
        testsupport::Run(server->On("xdotool search --onlyvisible --name '^Zelvan$'"));
    EXPECT_TRUE(boxes.output.empty()) << "a box is waiting for a click";
}

}  // namespace
}  // namespace xvfbtest
