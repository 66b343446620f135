// What the device watch reports for changes in the drive map and of the
// kernel's block devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <poll.h>
#include <sys/stat.h>

#include "platform/devices/devicewatch.h"
#include "platform/devices/drivemapwatch.h"
#include "platform/files/drivesession.h"
#include "platform/rawvolume.h"
#include "tests/support/testsupport.h"
#include "tests/support/unixsocket.h"
#include "tests/support/volumemedia.h"

namespace {

namespace fs = std::filesystem;
using platform::DBT_DEVICEARRIVAL;
using platform::DBT_DEVICEREMOVECOMPLETE;
using Codes = std::vector<uint32_t>;

// Everything reported until the descriptors have been quiet for a while.
// Other programs' events are read and told nothing of, so a drain may give no
// code; one that stays readable without giving any ends the wait.
template <class Drain>
Codes Collect(const Drain& drain, const std::vector<int>& fds) {
    Codes codes;
    std::vector<pollfd> polls;
    polls.reserve(fds.size());
    for (int fd : fds) polls.push_back({fd, POLLIN, 0});
    int silent = 0;
    while (silent < 100 && poll(polls.data(), polls.size(), 300) > 0) {
        const size_t before = codes.size();
        drain(codes);
        silent = codes.size() == before ? silent + 1 : 0;
    }
    return codes;
}

struct MapCase {
    const char* name;
    std::function<void(const std::string& top)> before;  // the state at the start
    std::function<void(const std::string& top)> act;
    Codes expected;
};

void Image(const std::string& path) {
    testsupport::WriteFile(path, std::string(4096, 'x'));
}

class DriveMapEvents : public ::testing::TestWithParam<MapCase> {};

TEST_P(DriveMapEvents, AreTheCodesOfWindows) {
    testsupport::TempDir dir;
    Image(dir / "card.img");
    GetParam().before(dir.path());
    std::unique_ptr<platform::DriveMapWatch> watch =
        platform::DriveMapWatch::Open(platform::DriveMap(dir / "drives"));
    ASSERT_NE(watch, nullptr);
    GetParam().act(dir.path());
    const Codes codes = Collect([&](Codes& out) { watch->Drain(out); }, {watch->Descriptor()});
    EXPECT_EQ(codes, GetParam().expected);
}

void MapFolder(const std::string& top) {
    fs::create_directories(top + "/drives");
}
void MapWithE(const std::string& top) {
    MapFolder(top);
    fs::create_symlink(top + "/card.img", top + "/drives/E:");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriveMapEvents,
    ::testing::Values(
        MapCase{"LinkCreated",
                MapFolder,
                [](const std::string& t) { fs::create_symlink(t + "/card.img", t + "/drives/E:"); },
                {DBT_DEVICEARRIVAL}},
        MapCase{"LowerCaseLetter",
                MapFolder,
                [](const std::string& t) { fs::create_symlink(t + "/card.img", t + "/drives/e:"); },
                {DBT_DEVICEARRIVAL}},
        MapCase{"LinkReplacedByRename",
                MapWithE,
                [](const std::string& t) {
                    fs::create_symlink(t + "/card.img", t + "/drives/tmp");
                    fs::rename(t + "/drives/tmp", t + "/drives/E:");
                },
                {DBT_DEVICEARRIVAL}},
        MapCase{"ImageFileWrittenIn",
                MapFolder,
                [](const std::string& t) { Image(t + "/drives/F:"); },
                {DBT_DEVICEARRIVAL}},
        MapCase{
            "ImageHardLinkedIn",
            MapFolder,
            [](const std::string& t) { fs::create_hard_link(t + "/card.img", t + "/drives/F:"); },
            {DBT_DEVICEARRIVAL}},
        MapCase{"LinkRemoved",
                MapWithE,
                [](const std::string& t) { fs::remove(t + "/drives/E:"); },
                {DBT_DEVICEREMOVECOMPLETE}},
        MapCase{"LinkMovedOut",
                MapWithE,
                [](const std::string& t) { fs::rename(t + "/drives/E:", t + "/old"); },
                {DBT_DEVICEREMOVECOMPLETE}},
        MapCase{"OtherNamesAreNotDrives",
                MapFolder,
                [](const std::string& t) {
                    Image(t + "/drives/notes.txt");
                    fs::create_symlink(t + "/card.img", t + "/drives/EF:");
                    fs::remove(t + "/drives/notes.txt");
                },
                {}},
        MapCase{"MapFolderMadeLater",
                [](const std::string&) {},
                [](const std::string& t) {
                    MapFolder(t);
                    fs::create_symlink(t + "/card.img", t + "/drives/E:");
                },
                // entries made before the folder is watched are seen by the
                // scan that the folder's own arrival starts
                {DBT_DEVICEARRIVAL}},
        MapCase{"MapFolderRemoved",
                MapFolder,
                [](const std::string& t) { fs::remove(t + "/drives"); },
                {DBT_DEVICEREMOVECOMPLETE}},
        MapCase{"OtherFilesBesideTheMap",
                MapFolder,
                [](const std::string& t) { Image(t + "/ZVL12.ini"); },
                {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's own writes to an image that stands in the map (a move's
// deletes, a label) are no medium change; another program's write still is.
TEST(DriveMapEvents, OwnWritesAreNoChangeAndOthersAre) {
    testsupport::TempDir dir;
    MapFolder(dir.path());
    const std::string entry = dir / "drives/E:";
    testsupport::MakeFatImage(entry, 1440, 12, 0x12345678, "CARD");
    testsupport::WriteFile(dir / "a.txt", "first");
    testsupport::WriteFile(dir / "b.txt", "second");
    testsupport::McopyInto(entry, dir / "a.txt", "::/A.TXT");
    testsupport::McopyInto(entry, dir / "b.txt", "::/B.TXT");
    const platform::DriveMap map(dir / "drives");
    std::unique_ptr<platform::DriveMapWatch> watch = platform::DriveMapWatch::Open(map);
    ASSERT_NE(watch, nullptr);
    const auto collect = [&] {
        return Collect([&](Codes& out) { watch->Drain(out); }, {watch->Descriptor()});
    };

    {
        auto volume = platform::RawVolume::Open(map, 'E', platform::VolumeAccess::Write);
        ASSERT_TRUE(volume.ok());
        char sector[512];
        ASSERT_TRUE((*volume)->ReadAt(0, sector, sizeof sector).ok());
        ASSERT_TRUE((*volume)->WriteAt(0, sector, sizeof sector).ok());
    }
    EXPECT_EQ(collect(), Codes{}) << "a raw write";
    {
        auto session = platform::DriveSession::Open(map, 'E', platform::VolumeAccess::Write);
        ASSERT_TRUE(session.ok());
        platform::FindData found;
        platform::SearchHandle search = (*session)->FindFirst("E:\\*", found);
        ASSERT_TRUE(search);
        EXPECT_TRUE((*session)->DeleteFound(search).ok());
    }
    EXPECT_EQ(collect(), Codes{}) << "a move's delete";
    EXPECT_FALSE(testsupport::Run("mdir -i " + testsupport::Quote(entry) + " ::/A.TXT").status ==
                 0);

    // A write in the same clock tick as ours would leave the same stamps.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    testsupport::RunChecked("dd if=/dev/zero of=" + testsupport::Quote(entry) +
                            " bs=512 seek=2000 count=1 conv=notrunc status=none");
    EXPECT_EQ(collect(), Codes{DBT_DEVICEARRIVAL}) << "another program's write";
}

bool Has(const Codes& codes, uint32_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// A loop device of the drive map that gets an image, then loses it: the
// kernel's events only. Another loop device coming and going beside it says
// nothing at all, nor does any other test's: each code would bring the window
// to the front.
void ExpectOnlyTheDriveMapsDevicesArriveAndGo() {
    if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    testsupport::TempDir dir;
    testsupport::MakeFatImage(dir / "card.img", 1440, 12, 0x12345678, "CARD");
    testsupport::MakeFatImage(dir / "other.img", 1440, 12, 0x12345679, "OTHER");
    testsupport::FreeLoopDevice mapped;
    if (mapped.path().empty()) GTEST_SKIP() << "no free loop device";
    MapFolder(dir.path());
    fs::create_symlink(mapped.path(), dir / "drives/E:");
    std::unique_ptr<platform::DeviceWatch> watch =
        platform::DeviceWatch::Start(platform::DriveMap(dir / "drives"));
    ASSERT_NE(watch, nullptr);
    const auto collect = [&] {
        const auto drain = [&](Codes& out) {
            for (uint32_t code : watch->TakeEvents()) out.push_back(code);
        };
        return Collect(drain, watch->Descriptors());
    };

    if (!mapped.Attach(dir / "card.img")) GTEST_SKIP() << mapped.path() << " was taken meanwhile";
    EXPECT_TRUE(Has(collect(), DBT_DEVICEARRIVAL));
    Codes others;
    {
        const testsupport::LoopDevice other(dir / "other.img");
        others = collect();
    }  // detached here
    const Codes othersGone = collect();
    EXPECT_EQ(others, Codes{});
    EXPECT_EQ(othersGone, Codes{});
    mapped.Detach();
    EXPECT_TRUE(Has(collect(), DBT_DEVICEREMOVECOMPLETE));
}

TEST(BlockDeviceEvents, OnlyTheDriveMapsDevicesArriveAndGo) {
    ExpectOnlyTheDriveMapsDevicesArriveAndGo();
}

constexpr const char* kUdevFolder = "/run/udev";
constexpr const char* kUdevControl = "/run/udev/control";

enum class Stale { PlainFile, SocketOfAnEndedDaemon };

// udevd's control socket as a daemon that stopped or crashed leaves it, for
// the scope; what was there before comes back as it was.
class StaleUdevControl {
  public:
    explicit StaleUdevControl(Stale kind) {
        struct stat st {};
        if (!testsupport::IsRoot()) {
            m_reason = "only root may write /run/udev";
        } else if (lstat(kUdevControl, &st) == 0) {
            m_reason = std::string(kUdevControl) + " is there: udevd may run";
        } else {
            m_madeFolder = fs::create_directory(kUdevFolder);
            Make(kind);
        }
    }
    ~StaleUdevControl() {
        if (!m_made) return;
        std::error_code ignored;
        fs::remove(kUdevControl, ignored);
        if (m_madeFolder) fs::remove(kUdevFolder, ignored);
    }
    StaleUdevControl(const StaleUdevControl&) = delete;
    StaleUdevControl& operator=(const StaleUdevControl&) = delete;

    // Empty when the stale file is in place.
    const std::string& reason() const { return m_reason; }

  private:
    void Make(Stale kind) {
        m_made = true;
        if (kind == Stale::PlainFile) {
            testsupport::WriteFile(kUdevControl, "");
            return;
        }
        testsupport::UnixSocket socket(kUdevControl, true);
        if (!socket.valid()) m_reason = "cannot bind " + std::string(kUdevControl);
    }

    std::string m_reason;
    bool m_made = false;
    bool m_madeFolder = false;
};

class StaleUdevEvents : public ::testing::TestWithParam<Stale> {};

// No udevd answers behind the file, so the kernel's own events must be heard.
TEST_P(StaleUdevEvents, StillArriveAndGo) {
    const StaleUdevControl stale(GetParam());
    if (!stale.reason().empty()) GTEST_SKIP() << stale.reason();
    ExpectOnlyTheDriveMapsDevicesArriveAndGo();
}

INSTANTIATE_TEST_SUITE_P(Kinds, StaleUdevEvents,
                         ::testing::Values(Stale::PlainFile, Stale::SocketOfAnEndedDaemon),
                         [](const auto& info) {
                             return std::string(info.param == Stale::PlainFile
                                                    ? "PlainFile"
                                                    : "SocketOfAnEndedDaemon");
                         });

}  // namespace
