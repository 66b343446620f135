// The double click's side: the FAT test, the dialog, the chosen action after
// it has closed, the switch taken back, and the scan that follows a write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/driveopslaunch.h"
#include "run/autobackup.h"
#include "tests/dialogs/opsrun.h"
#include "tests/support/backupmedia.h"
#include "tests/support/modalcontrols.h"
#include "tests/support/modalwindow.h"
#include "tests/support/posttoloop.h"
#include "tests/support/recordingbackups.h"
#include "tests/support/recordingwindow.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/testsupport.h"

namespace {

using opstest::kE;

// Row indexes count from drive A at 0, so F is 5 and G is 6.
constexpr int kF = 5, kG = 6;
constexpr const char* kNotFat = "FAT系フォーマット以外処理できません";
constexpr const char* kCaption = "個別ドライブ処理";

// The main window's side, recorded: what ran, and whether the dialog was up.
class RecordingHost : public DriveOpsHost {
  public:
    // Passes the window parameter on, not m_window, which is declared last and not yet set when
    // run is built.
    RecordingHost(testsupport::RecordingWindow& window, CListBox& list)
        : run(window, backups), m_window(window), m_list(list) {
        // The callbacks hold this, so the host must stay where it was built for as long as backups
        // may be called.
        backups.imageBackup = [this](int index, BackupReport&) {
            Record("image", index);
            return 1;
        };
        backups.fileBackup = [this](int index, BackupReport&) { Record("files", index); };
        backups.recovery = [this](int index) { Record("recovery", index); };
    }
    WorkWindow& Work() override { return m_window; }
    DriveBackups& Backups() override { return backups; }
    CListBox& SerialList() override { return m_list; }
    // Hands out a reference, so a change made through it is what Open later copies back from the
    // host.
    int32_t& SerialFilter() override { return filter; }
    void SetRowCheck(int row, BOOL checked) override { m_window.checked.at(row) = checked != 0; }
    // The ticks are noted before the real scan runs, so the event tells what the scan found on
    // entry. Ticks still set would read as a scan with ticks.
    void ScanDrives() override {
        bool anyTicked = false;
        for (bool c : m_window.checked) anyTicked = anyTicked || c;
        events.push_back(anyTicked ? "scan with ticks" : "scan");
        run.ScanDrives();
    }

    // Must be declared before run, whose constructor takes it; members are built in the order of
    // declaration.
    testsupport::RecordingBackups backups;
    AutoBackupRun run;
    int32_t filter = 0;
    std::vector<std::string> events;  // "image E: 1 enable call, dialog closed"

  private:
    // Puts the moment of the call into the text. One enable call means that the window has been
    // disabled but not yet enabled again, and the caption tells whether the dialog is still up.
    void Record(const std::string& what, int index) {
        const bool open = testsupport::ModalWindowTitle() == kCaption;
        events.push_back(what + " " + static_cast<char>('A' + index) + ": " +
                         std::to_string(m_window.enables.size()) + " enable call, dialog " +
                         (open ? "open" : "closed"));
    }
    testsupport::RecordingWindow& m_window;
    CListBox& m_list;
};

class Launch : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"mkfs.fat", "mcopy", "mkntfs"}) {
            if (!testsupport::HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        testsupport::MakeFatImage(dir / "e.img", 1440, 12, 0x1A2B003C, "CAMERA");
        testsupport::LinkDrive(dir.path(), 'E', dir / "e.img");
        // The link points to a file that is never made, so F stands for a drive without a card.
        testsupport::LinkDrive(dir.path(), 'F', dir / "no-such-card");
        testsupport::MakeFatImage(dir / "g.img", 1440, 12, 0x00006666, "OTHER");
        testsupport::LinkDrive(dir.path(), 'G', dir / "g.img");
        e2etest::MakeNtfsImage(dir / "n.img", "WINDOWS");
        testsupport::LinkDrive(dir.path(), 'N', dir / "n.img");
    }

    // Opens row `index` with `inDialog` run inside the dialog, if one shows.
    void Open(int index, const std::function<void()>& inDialog) {
        testsupport::ScopedChdir here(dir.path());
        testsupport::RecordingWindow window;
        // Both kinds of backup are switched on, so a scan or device change that wrongly sees a new
        // card shows up as events.
        window.options.doImage = 1;
        window.options.doFile = 1;
        window.options.exfat = exfat;
        // E and G start ticked, so the tests can see the ticks cleared for the scan and set again
        // afterwards.
        window.checked[kE] = window.checked[kG] = true;
        opstest::WithMainSerialList([&](CListBox& list) {
            RecordingHost host(window, list);
            host.filter = filter;
            // Queued before OpenDriveOps, which does not return until the dialog has closed; the
            // event loop runs this while the dialog is up. If no dialog has the expected caption,
            // inDialog is not called.
            testsupport::PostToEventLoop([&] {
                dialogSeen = testsupport::ModalWindowTitle() == kCaption;
                if (dialogSeen) inDialog();
            });
            OpenDriveOps(host, index);
            events = host.events;
            // Taken over before the follow-up runs, so this is the switch as the launch itself
            // left it.
            filter = host.filter;
            registered = opstest::EntriesOf(list);
            // A later device change sees what the scan left as the baseline.
            if (afterwards) afterwards(host);
            // Copied a second time because the follow-up may have added events through the same
            // host.
            events = host.events;
            backups = host.backups.imageBackups.size() + host.backups.fileBackups.size();
        });
        // The window is local to this call, so its state has to be copied out for the checks.
        enables = window.enables;
        checked = window.checked;
        cells = window.cells;
    }

    testsupport::TempDir dir;
    testsupport::ScopedScript script;
    int32_t filter = 1;
    int32_t exfat = 1;  // [DESKTOP] EXFAT
    std::function<void(RecordingHost&)> afterwards;
    bool dialogSeen = false;
    std::vector<std::string> events;
    std::vector<opstest::Entry> registered;
    std::vector<BOOL> enables;
    std::array<bool, kDriveCount> checked{};
    std::array<std::array<std::string, 9>, kDriveCount> cells;
    size_t backups = 0;
};

TEST_F(Launch, OnlyFatVolumesOpenTheDialog) {
    for (int index : {'N' - 'A', kF}) {
        SCOPED_TRACE(index);
        // The script is shared by both passes; without clearing it, the second would still hold
        // the first one's box.
        script.script.Clear();
        Open(index, [] {});
        EXPECT_FALSE(dialogSeen);
        EXPECT_EQ(script.script.Boxes(), std::vector<std::string>{kNotFat});
        // The window is disabled and enabled again even when the drive is refused, so the main
        // window does not stay blocked.
        EXPECT_EQ(enables, (std::vector<BOOL>{FALSE, TRUE}));
        EXPECT_TRUE(events.empty());
    }
}

// An exFAT card opens the dialog as a FAT one does while EXFAT=1, and is
// refused as any other file system with EXFAT=0.
TEST_F(Launch, ExfatVolumesOpenTheDialogWhileTheSettingAcceptsThem) {
    if (!testsupport::HaveCommand("mkfs.exfat")) GTEST_SKIP() << "mkfs.exfat is not installed";
    testsupport::RunChecked("truncate -s 8M " + testsupport::Quote(dir / "x.img") +
                            " && mkfs.exfat -L SDXC " + testsupport::Quote(dir / "x.img") +
                            " >/dev/null");
    testsupport::LinkDrive(dir.path(), 'X', dir / "x.img");
    for (int32_t accepted : {1, 0}) {
        SCOPED_TRACE(accepted);
        script.script.Clear();
        // Cleared by hand because the member keeps the value of the accepted pass, and a refused
        // one might never set it.
        dialogSeen = false;
        exfat = accepted;
        Open('X' - 'A', [] { testsupport::ClickModalButton("キャンセル"); });
        EXPECT_EQ(dialogSeen, accepted == 1);
        EXPECT_EQ(script.script.Boxes(),
                  accepted ? std::vector<std::string>{} : std::vector<std::string>{kNotFat});
    }
}

TEST_F(Launch, AClickOffTheRowsDoesNothing) {
    // The values just before the first row and just after the last one. Both must return before
    // the window is disabled, so no enable call is recorded.
    for (int index : {-1, kDriveCount}) {
        Open(index, [] {});
        EXPECT_FALSE(dialogSeen);
        EXPECT_TRUE(script.script.Boxes().empty());
        EXPECT_TRUE(enables.empty());
    }
}

// The switch is cleared in the dialog each time: only 設定終了 takes it over.
TEST_F(Launch, ChosenActionRunsAfterTheDialogHasClosed) {
    struct Case {
        const char* button;
        const char* event;  // empty: none
        int32_t filter;
    } const cases[] = {
        {"Recovery", "recovery E: 1 enable call, dialog closed", 1},
        {"Image Backup", "image E: 1 enable call, dialog closed", 1},
        {"File Backup", "files E: 1 enable call, dialog closed", 1},
        {"設定終了", "", 0},
        {"キャンセル", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Open writes the host's switch back into this member, so each pass has to start from 1
        // again.
        filter = 1;
        Open(kE, [&] {
            // Toggles the check box from 1 to 0. Just the finishing button carries that over; the
            // three actions and the cancel leave the switch at 1.
            testsupport::ClickModalButton("シリアルフィルタを使用");
            testsupport::ClickModalButton(c.button);
        });
        EXPECT_TRUE(dialogSeen);
        EXPECT_EQ(events,
                  *c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
        EXPECT_EQ(filter, c.filter);
        EXPECT_EQ(enables, (std::vector<BOOL>{FALSE, TRUE}));
    }
}

// The new serial becomes the baseline: no backup now, nor at the next change.
TEST_F(Launch, WriteThenFinishScansOnceWithEveryTickCleared) {
    // Answers the question that comes before the serial is written; the label test below scripts
    // no answer.
    script.script.AnswerBox(IDOK);
    afterwards = [](RecordingHost& host) { host.run.DeviceChanged(0x8000); };
    Open(kE, [] {
        testsupport::SetModalEditText(2, "CAFE");
        testsupport::SetModalEditText(3, "F00D");
        // Two buttons share this caption: number 0 writes the serial and number 1 the label.
        testsupport::ClickModalButtonNth("書込", 0);
        testsupport::ClickModalButton("設定終了");
    });
    EXPECT_EQ(events, std::vector<std::string>{"scan"});
    EXPECT_EQ(backups, 0u);
    // The ticks were gone during the scan, as the plain scan event shows, but must all be back
    // afterwards, on E and G and no other row.
    for (int row = 0; row < kDriveCount; ++row) {
        EXPECT_EQ(checked[row], row == kE || row == kG) << "row " << row;
    }
    EXPECT_EQ(cells[kE][2], "CAFE-F00D");
    EXPECT_EQ(cells[kG][2], "0000-6666");
    EXPECT_EQ(script.script.Balloons(), std::vector<std::string>{});
}

TEST_F(Launch, LabelWriteThenFinishScansToo) {
    afterwards = [](RecordingHost& host) { host.run.DeviceChanged(0x8000); };
    Open(kE, [] {
        testsupport::SetModalEditText(5, "renamed");
        testsupport::ClickModalButtonNth("書込", 1);
        testsupport::ClickModalButton("設定終了");
    });
    EXPECT_EQ(events, std::vector<std::string>{"scan"});
    EXPECT_EQ(backups, 0u);
    // The label was typed in lower case but is read back in capitals from the written card.
    EXPECT_EQ(cells[kE][8], "RENAMED");
    EXPECT_TRUE(checked[kE]);
}

// Without 設定終了 the written volume counts as changed at the next device change.
TEST_F(Launch, WriteThenCancelLeavesTheChangeToTheNextScan) {
    script.script.AnswerBox(IDOK);
    afterwards = [](RecordingHost& host) { host.run.DeviceChanged(0x8000); };
    Open(kE, [] {
        // Just the upper half is typed, so the lower one keeps 003C; half a new serial is enough
        // to count as another card.
        testsupport::SetModalEditText(2, "CAFE");
        testsupport::ClickModalButtonNth("書込", 0);
        testsupport::ClickModalButton("キャンセル");
    });
    // The launch itself makes two enable calls, off and on; the third is the device change
    // disabling the window for its backups. G is ticked too, but its card has not changed, so it
    // gets no event.
    EXPECT_EQ(events, (std::vector<std::string>{"image E: 3 enable call, dialog closed",
                                                "files E: 3 enable call, dialog closed"}));
}

}  // namespace
