#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "run/autobackup.h"
#include "tests/support/recordingbackups.h"
#include "tests/support/recordingwindow.h"
#include "tests/support/testsupport.h"
#include "tests/support/workresponder.h"

using testsupport::TempDir;

namespace {

// Drives are indexed from A as 0, so E is 4. The same index serves the tick boxes, the cell rows
// and the expected drive lists.
constexpr int kE = 'E' - 'A';
const std::string kBackingUp =
    "ドライブ 'E' をバックアップ中\r\nバックアップ中はそっとしておいてくださいね。";

// None leaves drive E without an image behind it, while the other values put a card.img there.
enum class Medium { Fat, Ntfs, Unformatted, None };

// One row of the AutoRun table. The rows fill the members by position, so a member added or moved
// here shifts the values of every row.
struct RunCase {
    const char* name;
    Medium medium;
    bool ticked;
    int32_t doImage;
    int32_t doFile;
    int imageResult;           // what the stand-in image backup returns
    const char* imageFailure;  // and the reason it gives for a 0
    int32_t move;
    uint32_t moved;                     // files the stand-in file backup moved
    std::vector<int> images;            // drives whose image backup ran
    std::vector<int> files;             // drives whose file backup ran
    std::vector<std::string> boxes;     // in order
    std::vector<std::string> balloons;  // in order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// RunCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

void MakeMedium(const TempDir& dir, Medium medium) {
    const std::string image = dir / "card.img";
    switch (medium) {
        // The serial number set here comes back as the text "1A2B-003C" in the window's cell,
        // which the AutoRun test checks.
        case Medium::Fat:
            testsupport::MakeFatImage(image, 1440, 12, 0x1A2B003C, "CARD");
            break;
        case Medium::Ntfs:
            // The && keeps mkfs.ntfs from running when truncate fails. The -F is needed because
            // the target is a plain file and not a block device.
            testsupport::RunChecked("truncate -s 8M " + testsupport::Quote(image) +
                                    " && mkfs.ntfs -q -F -f " + testsupport::Quote(image) +
                                    " >/dev/null 2>&1");
            break;
        case Medium::Unformatted:
            testsupport::RunChecked("truncate -s 1M " + image);
            break;
        // Returns before the link is made, so no drive E exists for the run to find.
        case Medium::None:
            return;
    }
    testsupport::LinkDrive(dir.path(), 'E', image);
}

class AutoRun : public testing::TestWithParam<RunCase> {};

// A card that arrives after the slots were made is a changed identity.
TEST_P(AutoRun, BacksUpChangedTickedFatDrivesOnly) {
    const RunCase& c = GetParam();
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    testsupport::ScopedWorkScript scoped;
    testsupport::RecordingWindow window;
    testsupport::RecordingBackups backups;
    // The card must come after the window, whose slots then still hold the state without a card.
    // Only that difference makes the card count as changed.
    MakeMedium(dir, c.medium);
    window.checked[kE] = c.ticked;
    window.options.doImage = c.doImage;
    window.options.doFile = c.doFile;
    window.options.moveAfterBackup = c.move;
    backups.imageBackup = [&](int, BackupReport& report) {
        report.imageFailure = c.imageFailure;
        return c.imageResult;
    };
    backups.fileBackup = [&](int, BackupReport& report) {
        // Without filesDone the report would not describe a finished file backup, and the closing
        // balloon expected by the rows depends on it.
        report.filesDone = true;
        report.filesMoved = c.moved;
    };

    AutoBackupRun run(window, backups);
    // 0x8000 is the event that leads to a scan of the drives, unlike 0x0007 in the last test. The
    // answer is TRUE also for the rows where nothing gets backed up.
    EXPECT_EQ(run.DeviceChanged(0x8000), TRUE);

    // The window is raised once per event, whether or not a card qualifies.
    EXPECT_EQ(window.raised, 1);
    EXPECT_EQ(backups.imageBackups, c.images);
    EXPECT_EQ(backups.fileBackups, c.files);
    EXPECT_EQ(scoped.script.Boxes(), c.boxes);
    EXPECT_EQ(scoped.script.Balloons(), c.balloons);
    // One disable and one enable, in that order, hold for every row, so a failed image, a refused
    // card or an empty drive must not leave the window disabled.
    EXPECT_EQ(window.enables, (std::vector<BOOL>{FALSE, TRUE}));
    EXPECT_EQ(window.busy, 0);
    EXPECT_FALSE(run.Running());
    // Holds for the unticked card too: its serial is displayed although no backup runs. The other
    // media have no such serial to compare.
    if (c.medium == Medium::Fat) {
        EXPECT_EQ(window.cells[kE][2], "1A2B-003C");
    }
}

// The closing words tell what stayed on the card and why, or that the backup
// was stopped.
struct ClosingCase {
    const char* name;
    uint32_t moved, sameName, sharedData, unsafeName;
    bool cardChanged, stopped;
    int32_t move;
    std::vector<std::string> balloons;
    // Last and with a default, so that rows without such files can leave it out of their
    // positional list.
    uint32_t beyondRecords = 0;
};

class ClosingWords : public testing::TestWithParam<ClosingCase> {};

TEST_P(ClosingWords, TellWhatStayedOnTheCard) {
    const ClosingCase& c = GetParam();
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    testsupport::ScopedWorkScript scoped;
    testsupport::RecordingWindow window;
    testsupport::RecordingBackups backups;
    MakeMedium(dir, Medium::Fat);
    window.checked[kE] = true;
    window.options.doImage = 0;
    window.options.doFile = 1;
    window.options.moveAfterBackup = c.move;
    backups.fileBackup = [&](int, BackupReport& report) {
        // A stopped backup is reported as not done; the two flags are set as opposites here.
        report.filesDone = !c.stopped;
        report.stopped = c.stopped;
        report.filesMoved = c.moved;
        report.sameName = c.sameName;
        report.sharedData = c.sharedData;
        report.unsafeName = c.unsafeName;
        report.cardChanged = c.cardChanged;
        report.beyondRecords = c.beyondRecords;
        // Set inside the file backup, so the stop request arrives while the work is under way and
        // not before the run starts.
        window.stopRequested = c.stopped;
    };
    AutoBackupRun run(window, backups);
    run.DeviceChanged(0x8000);
    EXPECT_EQ(scoped.script.Balloons(), c.balloons);
    // All these endings, the stopped one included, are told by balloon alone.
    EXPECT_EQ(scoped.script.Boxes(), std::vector<std::string>{});
}

// Each nonzero count adds one line, in the order moved, beyond the records, same name, shared
// data, unsafe name. The moved line depends on the option instead: CardChanged has move 1 and
// shows "0 個", while PlainWithSameName has move 0 and shows no such line. In BeyondTheMoveRecords
// 65536 moved and 34464 left make 100000 files copied. Stopped replaces the whole ending with a
// single sentence, even though move is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingWords,
    testing::Values(
        ClosingCase{
            "BeyondTheMoveRecords",
            65536,
            0,
            0,
            0,
            false,
            false,
            1,
            {"ドライブ 'E' をバックアップ中\r\nバックアップ中はそっとしておいてくださいね。",
             "ドライブ 'E' のバックアップが終了しました\r\n65536 "
             "個のファイルをカードから移動しました"
             "\r\n記録しきれない 34464 個はコピーしたうえでカードに残しました"},
            34464},
        ClosingCase{
            "KeptBackAndSkipped",
            3,
            2,
            4,
            1,
            false,
            false,
            1,
            {"ドライブ 'E' をバックアップ中\r\nバックアップ中はそっとしておいてくださいね。",
             "ドライブ 'E' のバックアップが終了しました\r\n3 個のファイルをカードから移動しました"
             "\r\n名前の重なる 2 個はコピーせずカードに残しました"
             "\r\n領域の重なる 4 個はカードに残しました"
             "\r\n名前の使えない 1 個はコピーしませんでした"}},
        ClosingCase{
            "CardChanged",
            0,
            0,
            0,
            0,
            true,
            false,
            1,
            {"ドライブ 'E' をバックアップ中\r\nバックアップ中はそっとしておいてくださいね。",
             "ドライブ 'E' のバックアップが終了しました\r\n0 個のファイルをカードから移動しました"
             "\r\nカードが差し替えられたため何も削除しませんでした"}},
        ClosingCase{
            "PlainWithSameName",
            0,
            1,
            0,
            0,
            false,
            false,
            0,
            {"ドライブ 'E' をバックアップ中\r\nバックアップ中はそっとしておいてくださいね。",
             "ドライブ 'E' のバックアップが終了しました"
             "\r\n名前の重なる 1 個はコピーせずカードに残しました"}},
        ClosingCase{
            "Stopped",
            0,
            0,
            0,
            0,
            false,
            true,
            1,
            {"ドライブ 'E' をバックアップ中\r\nバックアップ中はそっとしておいてくださいね。",
             "ドライブ 'E' のバックアップを中止しました"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each reason a move keeps files has its own line; a move that kept every
// file says so first, and the end tells where the backup went.
struct KeptCase {
    const char* name;
    KeptReason reason;
    // The expected line contains the number 2, since the test keeps two files for each reason.
    const char* line;
};

class KeptLines : public testing::TestWithParam<KeptCase> {};

// The base for the closing tests: five files copied and none moved or kept yet. Tests add counts
// that split those five, for example 3 moved and 2 kept.
BackupReport MovedReport() {
    BackupReport report;
    report.filesDone = true;
    report.filesCopied = 5;
    report.bytesCopied = 5000;
    report.destination = "/b/CARD/1A2B-003C/20261226-070000";
    return report;
}

std::vector<std::string> ClosingOf(const BackupReport& given) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    testsupport::ScopedWorkScript scoped;
    testsupport::RecordingWindow window;
    testsupport::RecordingBackups backups;
    MakeMedium(dir, Medium::Fat);
    window.checked[kE] = true;
    window.options.doImage = 0;
    window.options.doFile = 1;
    window.options.moveAfterBackup = 1;
    // Replaces the whole report, so anything the run had put into it before the call is lost and
    // only the given values reach the closing words.
    backups.fileBackup = [&](int, BackupReport& report) { report = given; };
    AutoBackupRun run(window, backups);
    run.DeviceChanged(0x8000);
    // Boxes come before balloons in the result whatever the order on screen. A closing box
    // therefore precedes the balloon that announced the start.
    std::vector<std::string> shown = scoped.script.Boxes();
    for (const std::string& balloon : scoped.script.Balloons()) shown.push_back(balloon);
    return shown;
}

TEST_P(KeptLines, EachReasonHasItsLine) {
    BackupReport some = MovedReport();
    some.filesMoved = 3;
    // Kept returns a reference to the counter of that reason, so it can be assigned to.
    some.Kept(GetParam().reason) = 2;
    EXPECT_EQ(ClosingOf(some),
              (std::vector<std::string>{kBackingUp,
                                        "ドライブ 'E' のバックアップが終了しました"
                                        "\r\n3 個のファイルをカードから移動しました\r\n" +
                                            std::string(GetParam().line) +
                                            "\r\nバックアップ先: "
                                            "/b/CARD/1A2B-003C/20261226-070000"}));
    // A fresh report with filesMoved untouched: 5 kept out of 5 copied means nothing left the
    // card, which selects the other opening sentence.
    BackupReport all = MovedReport();
    all.Kept(GetParam().reason) = 5;
    const std::vector<std::string> shown = ClosingOf(all);
    // An assertion that ends the test here, because the next lines read shown[1].
    ASSERT_EQ(shown.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(shown[1].rfind("ドライブ 'E' のファイルはすべてカードに残りました\r\n", 0), 0u)
        << shown[1];
    EXPECT_EQ(shown[1].find("終了しました"), std::string::npos) << shown[1];
}

// The rows are listed by hand, so a new KeptReason is tested only once it gets a row here.
// FlushFailed differs in tone: its line says that the files may have stayed, as the outcome on the
// card is not known.
INSTANTIATE_TEST_SUITE_P(
    Reasons, KeptLines,
    testing::Values(KeptCase{"NotCopied", KeptReason::NotCopied,
                             "コピーできなかった 2 個はカードに残しました"},
                    KeptCase{"WriteProtected", KeptReason::WriteProtected,
                             "カードが書き込み禁止のため 2 個をカードに残しました"},
                    KeptCase{"CannotDelete", KeptReason::CannotDelete,
                             "カードを削除のために開く権限がなく 2 個をカードに残しました"},
                    KeptCase{"DriveUnavailable", KeptReason::DriveUnavailable,
                             "削除のためにカードを開き直せず 2 個をカードに残しました"},
                    KeptCase{"NotDurable", KeptReason::NotDurable,
                             "コピーをディスクに確定できず 2 個をカードに残しました"},
                    KeptCase{"ReadBackDiffers", KeptReason::ReadBackDiffers,
                             "読み戻したコピーが一致しない 2 個はカードに残しました"},
                    KeptCase{"ChangedOnCard", KeptReason::ChangedOnCard,
                             "コピーの後にカードで変わった 2 個はカードに残しました"},
                    KeptCase{"ReadOnlyFile", KeptReason::ReadOnlyFile,
                             "読み取り専用の 2 個はカードに残しました"},
                    KeptCase{"DeleteFailed", KeptReason::DeleteFailed,
                             "カードが削除を受け付けなかった 2 個はカードに残しました"},
                    KeptCase{"UnlinkRefused", KeptReason::UnlinkRefused,
                             "マウントしたファイルシステムが削除を拒んだ 2 個はカードに残しました"},
                    KeptCase{"FlushFailed", KeptReason::FlushFailed,
                             "削除をカードに書き出せず 2 個がカードに残った可能性があります"}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy that stopped short is a box that counts what was and was not copied,
// with the reason on its own line; it never says the backup ended.
TEST(ClosingWordsIncomplete, CountCopiedAndNotCopiedWithTheReason) {
    // MovedReport leaves filesDone true, so the box has to come from the shortfall recorded below
    // and not from that flag.
    BackupReport cut = MovedReport();
    cut.filesNotCopied = 4;
    cut.foldersUnread = 1;
    // The reason has a line break of its own, which must reach the box unchanged.
    cut.copyFailure = "カードを読み取れませんでした\r\nデバイスが取り外されました";
    // The same four files are counted twice on purpose: once as not copied, and once as kept on
    // the card. The box shows a line for each.
    cut.Kept(KeptReason::NotCopied) = 4;
    cut.filesMoved = 5;
    EXPECT_EQ(ClosingOf(cut), (std::vector<std::string>{
                                  "ドライブ 'E' のバックアップは完了していません"
                                  "\r\nコピーしたファイル: 5 個 (5000 バイト)"
                                  "\r\nコピーできなかったファイル: 4 個"
                                  "\r\n読み取れなかったフォルダ: 1 個"
                                  "\r\nカードを読み取れませんでした\r\nデバイスが取り外されました"
                                  "\r\n5 個のファイルをカードから移動しました"
                                  "\r\nコピーできなかった 4 個はカードに残しました"
                                  "\r\nバックアップ先: /b/CARD/1A2B-003C/20261226-070000",
                                  kBackingUp}));
}

// Ends in a line break because the reason follows directly, as in FailedImageAlone. kNoFiles has
// none, since it may stand alone; the row with a reason adds the break itself.
const std::string kImageFailed = "論理イメージバックアップに失敗しました。\r\n";
const std::string kNoFiles =
    "論理イメージバックアップに失敗しました。\r\nファイルバックアップはキャンセルされます";
const std::string kDone = "ドライブ 'E' のバックアップが終了しました";

// A failed image backup ends the work on that card: the file backup does not run, the box takes
// the place of the closing balloon, and only the starting balloon is seen. ImageOnly has move set
// to 1 but shows no moved line, because no file backup ran. The Ntfs card is refused before either
// backup and before the starting balloon, whereas an unticked card and an absent one are passed
// over in silence.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoRun,
    testing::Values(
        RunCase{"ImageThenFiles",
                Medium::Fat,
                true,
                1,
                1,
                1,
                "",
                0,
                0,
                {kE},
                {kE},
                {},
                {kBackingUp, kDone}},
        RunCase{"FilesOnlyMoved",
                Medium::Fat,
                true,
                0,
                1,
                1,
                "",
                1,
                7,
                {},
                {kE},
                {},
                {kBackingUp, kDone + "\r\n7 個のファイルをカードから移動しました"}},
        RunCase{
            "ImageOnly", Medium::Fat, true, 1, 0, 1, "", 1, 0, {kE}, {}, {}, {kBackingUp, kDone}},
        RunCase{"Unticked", Medium::Fat, false, 1, 1, 1, "", 0, 0, {}, {}, {}, {}},
        RunCase{"FailedImageCancelsFiles",
                Medium::Fat,
                true,
                1,
                1,
                0,
                "",
                0,
                0,
                {kE},
                {},
                {kNoFiles},
                {kBackingUp}},
        RunCase{"FailedOpenGivesItsReason",
                Medium::Fat,
                true,
                1,
                1,
                0,
                "volume in use",
                0,
                0,
                {kE},
                {},
                {kNoFiles + "\r\nvolume in use"},
                {kBackingUp}},
        RunCase{"FailedImageAlone",
                Medium::Fat,
                true,
                1,
                0,
                0,
                "access denied",
                0,
                0,
                {kE},
                {},
                {kImageFailed + "access denied"},
                {kBackingUp}},
        RunCase{"Ntfs",
                Medium::Ntfs,
                true,
                1,
                1,
                1,
                "",
                0,
                0,
                {},
                {},
                {},
                {"ドライブ 'E' : FAT系フォーマット以外処理できません"}},
        RunCase{"NoMedium", Medium::None, true, 1, 1, 1, "", 0, 0, {}, {}, {}, {}}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// A card refused in an automatic run is told and the run goes on to the card
// after it: in a balloon naming the drive, as nobody may be there to click,
// but for the serial filter's box while the window is shown.
struct RefusalCase {
    const char* name;
    const char* make;  // the shell command that makes d.img
    // 0 turns exFAT off for the run. The test also takes it as the sign that the row needs
    // mkfs.exfat.
    int32_t exfat;
    bool serialFilter, minimized;
    std::vector<std::string> boxes;
    std::string balloon;  // the one before E:'s, if any
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, IsToldAndTheRunGoesOn) {
    const RefusalCase& c = GetParam();
    // Only the row with exFAT turned off formats such a card, so the other rows still run on a
    // machine without the tool.
    if (c.exfat == 0 && !testsupport::HaveCommand("mkfs.exfat")) GTEST_SKIP() << "mkfs.exfat";
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    testsupport::ScopedWorkScript scoped;
    testsupport::RecordingWindow window;
    testsupport::RecordingBackups backups;
    // The command names d.img without a folder, so it depends on the ScopedChdir above having
    // already entered the temporary folder.
    testsupport::RunChecked(c.make);
    // The refused card sits on D and the good one on E, so E's backup proves that the run went on
    // past a refusal.
    testsupport::LinkDrive(dir.path(), 'D', dir / "d.img");
    testsupport::MakeFatImage(dir / "e.img", 1440, 12, 0x1A2B003C, "CARD");
    testsupport::LinkDrive(dir.path(), 'E', dir / "e.img");
    window.checked['D' - 'A'] = window.checked[kE] = true;
    window.options.doImage = 0;
    window.options.doFile = 1;
    window.options.exfat = c.exfat;
    window.options.serialFilter = c.serialFilter ? 1 : 0;
    // Only E's serial is registered. With the filter on, D's 0D0D0D0D is turned away and E still
    // passes.
    window.registered = {0x1A2B003C};
    window.minimized = c.minimized;
    backups.fileBackup = [&](int, BackupReport& report) { report.filesDone = true; };

    AutoBackupRun run(window, backups);
    run.DeviceChanged(0x8000);

    EXPECT_EQ(backups.fileBackups, std::vector<int>{kE});
    EXPECT_EQ(scoped.script.Boxes(), c.boxes);
    std::vector<std::string> balloons = scoped.script.Balloons();
    // Takes D's balloon off the front so that E's is next. When no balloon is expected the list
    // stays whole, and the check below then fails if D's refusal produced one.
    if (!c.balloon.empty()) {
        ASSERT_FALSE(balloons.empty());
        EXPECT_EQ(balloons.front(), c.balloon);
        balloons.erase(balloons.begin());
    }
    // Calling front() on an empty vector is undefined, so the test must stop here if there is
    // nothing left.
    ASSERT_FALSE(balloons.empty());
    EXPECT_EQ(balloons.front(), kBackingUp);
}

const std::string kNotFat = "ドライブ 'D' : FAT系フォーマット以外処理できません";
// The -C option creates the image file itself, so no truncate is needed. The serial given with -i
// appears in the messages as "0D0D-0D0D".
constexpr const char* kOtherFat = "mkfs.fat -C -n OTHER -i 0D0D0D0D d.img 1440 >/dev/null";

// An exFAT card with the option off gets the same words as an NTFS one. For an unregistered serial
// the minimized window gives a balloon with the bare serial, while the shown window gives a box
// with the full explanation and no balloon.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"NotFat",
                    "truncate -s 8M d.img && mkfs.ntfs -q -F -f d.img >/dev/null 2>&1",
                    1,
                    false,
                    false,
                    {},
                    kNotFat},
        RefusalCase{"ExfatWhileTurnedOff",
                    "truncate -s 8M d.img && mkfs.exfat d.img >/dev/null 2>&1",
                    0,
                    false,
                    false,
                    {},
                    kNotFat},
        RefusalCase{"UnregisteredSerialWhileMinimized", kOtherFat, 1, true, true, {}, "0D0D-0D0D"},
        RefusalCase{"UnregisteredSerialWhileShown",
                    kOtherFat,
                    1,
                    true,
                    false,
                    {"ドライブ 'D' "
                     "'0D0D-0D0D'はボリュームシリアルで\r\nバックアップ対象になっていませんので"
                     "\r\nバックアップを行いませんでした"},
                    ""}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A change during busy work is held, not run inside it, and served once the
// work is over; one that only changes something else just raises the window.
TEST(AutoRun, ChangesDuringBusyWorkAreHeld) {
    TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    testsupport::ScopedWorkScript scoped;
    testsupport::RecordingWindow window;
    testsupport::RecordingBackups backups;
    MakeMedium(dir, Medium::Fat);
    window.checked[kE] = true;
    window.options.doFile = 1;
    int outermostEnds = 0;
    // The callback counts ends of the outermost run, so the counter must be declared before the
    // run that refers to it.
    AutoBackupRun run(window, backups, [&] { ++outermostEnds; });
    // Assigned after the run exists because it calls back into it, imitating device events that
    // arrive in the middle of a backup.
    backups.fileBackup = [&](int, BackupReport& report) {
        report.filesDone = true;
        // The busy mark is what makes the nested calls hold their scan. It is cleared again before
        // returning, so that the held scan can be served afterwards.
        window.busy = 1;
        // Two changes arrive while the file backup runs.
        run.DeviceChanged(0x8000);
        // This event asks for no scan, and it must not drop the one already held.
        run.DeviceChanged(0x0007);
        EXPECT_TRUE(run.PendingScan());
        window.busy = 0;
    };

    run.DeviceChanged(0x8000);
    EXPECT_EQ(backups.fileBackups, std::vector<int>{kE});  // the held scan found nothing new
    EXPECT_FALSE(run.PendingScan());
    // One raise for the outer event and one for each of the two nested events: raising is not held
    // back by busy work.
    EXPECT_EQ(window.raised, 3);
    EXPECT_EQ(outermostEnds, 1);
    // Both disables come before either enable, so the pairs nest, and the end callback still fires
    // just once.
    EXPECT_EQ(window.enables, (std::vector<BOOL>{FALSE, FALSE, TRUE, TRUE}));

    // With nothing running, this event raises the window but starts no run, so the count of ends
    // stays at 1.
    run.DeviceChanged(0x0007);
    EXPECT_EQ(window.raised, 4);
    EXPECT_EQ(outermostEnds, 1);
}

}  // namespace
