// The end notice as a desktop notification, with no tray: its default action
// opens the backup's time folder, as a click on the tray's balloon does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/backupmedia.h"
#include "tests/support/testsupport.h"
#include "tests/xvfb/mockservice.h"
#include "tests/xvfb/sessionbus.h"
#include "tests/xvfb/xserver.h"

namespace xvfbtest {
namespace {

namespace fs = std::filesystem;
using testsupport::Quote;

constexpr unsigned kId = 7;

bool Offers(const std::string& notifyLine) {
    return notifyLine.find("[\"default\", \"開く\"]") != std::string::npos;
}

TEST(DesktopNotification, TheEndNoticesDefaultActionOpensTheTimeFolder) {
    const std::string missing =
        MissingForWindow({"Xvfb", "dbus-daemon", "gdbus", "mkfs.fat", "mcopy"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    const std::string python = MockPython();
    if (python.empty()) GTEST_SKIP() << "python3-dbusmock is needed";
    testsupport::TempDir dir;
    const e2etest::Card card = e2etest::MakeCard(dir / "card.img", 0x1A2B003C, "CARD");
    e2etest::WriteSettings(dir.path(), {{"DRV-04", "1"}, {"DOIMAGE", "0"}, {"DOFILE", "1"}});
    const std::string bin = dir / "bin";
    const std::string record = dir / "opened";
    fs::create_directories(bin);
    testsupport::WriteFile(bin + "/xdg-open",
                           "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> " + Quote(record) + "\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);

    XServer server;
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    SessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    const std::string log = dir / "notifications.log";
    NotificationService service(python, bus.Address(), log, kId);
    ASSERT_TRUE(service.Ready()) << "the stand-in notification service did not start";

    WindowedProgram program(server, dir.path());
    program.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    program.SetEnvironment("PATH", bin + ":" + std::getenv("PATH"));
    ASSERT_TRUE(program.Start()) << program.Log();
    e2etest::ReplaceDrive(dir.path(), 'E', card.image);
    const auto offered = [&] {
        const std::vector<std::string> lines = service.NotifyCalls();
        return !lines.empty() && Offers(lines.back());
    };
    ASSERT_TRUE(WaitUntil(offered)) << testsupport::ReadFile(log) << program.Log();
    const std::vector<std::string> trees = e2etest::FileBackupsOf(dir / "BACKUP", card, 'E');
    ASSERT_EQ(trees.size(), 1u) << program.Log();
    const std::string timeFolder = fs::path(trees[0]).parent_path().string();

    // Only the end notice, which has a folder, offers to open one.
    for (const std::string& line : service.NotifyCalls()) {
        EXPECT_EQ(Offers(line), line.find("終了しました") != std::string::npos) << line;
    }
    // Another notice's action and another action of ours open nothing; the
    // signals arrive in order, so the last one's opening follows their handling.
    ASSERT_TRUE(service.EmitActionInvoked(kId + 1, "default"));
    ASSERT_TRUE(service.EmitActionInvoked(kId, "other"));
    ASSERT_TRUE(service.EmitActionInvoked(kId, "default"));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(record); })) << program.Log();
    // xdg-open may still be writing: the record is whole once it ends with the folder.
    const std::string expected = "1|" + timeFolder + "|";
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ReadFile(record).size() >= expected.size(); }));
    EXPECT_TRUE(HoldsFor(std::chrono::milliseconds(500), [&] {
        return testsupport::ReadFile(record) == expected;
    })) << testsupport::ReadFile(record);
}

}  // namespace
}  // namespace xvfbtest
