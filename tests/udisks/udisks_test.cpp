// The real program as the unprivileged user nobody, opening a loop device
// through udisks2 on a system bus of the test's own: polkit decides.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/e2e/fixture.h"
#include "tests/support/volumemedia.h"

namespace e2etest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRule = "/etc/polkit-1/rules.d/49-zelvan-test.rules";
constexpr const char* kBusSocket = "/run/dbus/system_bus_socket";

// One service started here, ended here by its own process id.
class Daemon {
  public:
    explicit Daemon(std::vector<std::string> argv) {
        m_pid = fork();
        if (m_pid == 0) {
            std::vector<char*> args;
            for (std::string& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            // Their chatter would bury the test's own output.
            if (freopen("/dev/null", "w", stdout) == nullptr ||
                freopen("/dev/null", "w", stderr) == nullptr)
                _exit(126);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Daemon() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

  private:
    pid_t m_pid = -1;
};

bool WaitUntil(const std::function<bool()>& done) {
    for (int tries = 0; tries < 200; ++tries) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool UdisksRuns() {
    return testsupport::Run(
               "busctl --system call org.freedesktop.DBus /org/freedesktop/DBus "
               "org.freedesktop.DBus NameHasOwner s org.freedesktop.UDisks2")
               .output.find("true") != std::string::npos;
}

class Udisks : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) return;
        if (!testsupport::IsRoot()) GTEST_SKIP() << "the services start as root";
        for (const char* tool :
             {"/usr/bin/dbus-daemon", "/lib/systemd/systemd-udevd", "/usr/lib/polkit-1/polkitd",
              "/usr/libexec/udisks2/udisksd", "/usr/bin/setpriv", "/usr/bin/busctl"}) {
            if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        if (const std::string why = testsupport::LoopUnavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        if (fs::exists(kBusSocket)) GTEST_SKIP() << "a system bus runs already";
        if (fs::exists("/run/udev")) GTEST_SKIP() << "udevd runs already";
        hadDiskLinks = fs::exists("/dev/disk");
        started = true;
        fs::create_directories("/run/dbus");
        bus = std::make_unique<Daemon>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--system",
                                                                "--nofork", "--nopidfile"});
        ASSERT_TRUE(WaitUntil([] { return fs::exists(kBusSocket); }));
        udevd = std::make_unique<Daemon>(std::vector<std::string>{"/lib/systemd/systemd-udevd"});
        ASSERT_TRUE(WaitUntil([] { return fs::exists("/run/udev/control"); }));
        polkitd = std::make_unique<Daemon>(
            std::vector<std::string>{"/usr/lib/polkit-1/polkitd", "--no-debug"});
        udisksd = std::make_unique<Daemon>(
            std::vector<std::string>{"/usr/libexec/udisks2/udisksd", "--no-debug"});
        ASSERT_TRUE(WaitUntil(UdisksRuns));
    }
    void TearDown() override {
        if (!started) return;
        std::error_code ec;
        fs::remove(kRule, ec);
        udisksd.reset();
        polkitd.reset();
        udevd.reset();
        bus.reset();
        fs::remove(kBusSocket, ec);
        // A /run/udev left behind would make the next program believe udevd runs.
        fs::remove_all("/run/udev", ec);
        if (!hadDiskLinks) fs::remove_all("/dev/disk", ec);
    }
    // The next start runs the program as nobody.
    void AsNobody() {
        const std::string wrapper = dir / "as-nobody";
        testsupport::WriteRunAsNobody(wrapper, ProgramPath(), dir.path());
        m_binary = ProgramPath();
        setenv("ZLV_TEST_BIN", wrapper.c_str(), 1);
    }
    void Restore() { setenv("ZLV_TEST_BIN", m_binary.c_str(), 1); }
    // The card arrives in D: once the program runs.
    bool Arrive(Program& p, const testsupport::LoopDevice& loop) {
        RemoveDrive(dir.path(), 'D');
        AsNobody();
        const bool up = p.Start();
        Restore();
        if (up) ReplaceDrive(dir.path(), 'D', loop.path());
        return up;
    }

    std::unique_ptr<Daemon> bus, udevd, polkitd, udisksd;
    bool hadDiskLinks = false;
    bool started = false;
    std::string m_binary;
};

TEST_F(Udisks, NobodyBacksUpALoopDeviceOnceAPolkitRuleGrantsIt) {
    Settings({{"DRV-03", "1"}});
    const Card card = MakeCard(dir / "card.img", 0x10170005, "UDISKS");
    testsupport::LoopDevice loop(card.image);
    testsupport::RunChecked("udevadm settle -t 10");

    // No grant: the reason is told, nothing is backed up.
    ASSERT_TRUE(Arrive(program, loop)) << program.Log();
    ASSERT_TRUE(
        program.WaitFor("[balloon] Zelvan: ドライブ 'D' を読み取れません | "
                        "アクセス権がありません (" +
                        loop.path() + ")"))
        << program.Log();
    ASSERT_TRUE(program.Stop()) << program.Log();
    ExpectNothingOf(card, 'D');

    testsupport::WriteFile(
        kRule,
        "polkit.addRule(function(action, subject) {\n"
        "  if (action.id.indexOf(\"org.freedesktop.udisks2.open-device\") == 0 &&\n"
        "      subject.user == \"nobody\") return polkit.Result.YES;\n"
        "});\n");
    std::this_thread::sleep_for(std::chrono::seconds(2));  // polkitd reads its rules again
    fs::remove(dir / "zelvan.log");
    Program granted(dir.path());
    ASSERT_TRUE(Arrive(granted, loop)) << granted.Log();
    ASSERT_TRUE(granted.WaitFor(Balloon('D'))) << granted.Log();
    const bool done = [&] {
        for (int tries = 0; tries < 900 && granted.Running(); ++tries) {
            const std::vector<std::string> trees = FileBackupsOf(Root(), card, 'D');
            if (ImagesOf(Root(), card).size() == 1 && trees.size() == 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }();
    ASSERT_TRUE(done) << granted.Log();
    ASSERT_TRUE(granted.Stop()) << granted.Log();
    ExpectBackedUp(card, 'D');
}

}  // namespace
}  // namespace e2etest
