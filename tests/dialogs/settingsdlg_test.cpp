// The settings dialog opened by the main window's 基本設定 button, driven
// inside its modal loop as a user would, with a scripted responder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/backupmedia.h"
#include "tests/support/loopedwindow.h"
#include "tests/support/modalcontrols.h"
#include "tests/support/modalwindow.h"
#include "tests/support/posttoloop.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowdriver.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTitle = "基本動作設定";
constexpr const char* kImage = "イメージバックアップ(ZVK)を行う";
constexpr const char* kFile = "ファイル単位バックアップを行う";
constexpr const char* kMove = "ファイルバックアップ後ファイルを削除";
constexpr const char* kStartMin = "起動時最小化 ※起動時はツールバーに格納";
constexpr const char* kFilter = "シリアルフィルタを使用";
constexpr const char* kOk = "設定";
constexpr const char* kCancel = "キャンセル";
constexpr const char* kStandard = "標準フォルダ";
constexpr const char* kBrowse = "ブラウズ";
constexpr const char* kQuestion =
    "ファイルをバックアップ後削除する設定にしますか？\r\n"
    "削除するとゴミ箱などにはいらずに消去されます\r\n"
    "主にメモリーカードのバックアップ後すぐの再利用向けの機能ですが気をつけて使用してください\r\n"
    "\r\n"
    "※フォルダ構造は保存されます。";
constexpr const char* kUndone = "設定を解除しました";
constexpr const char* kBrowseTitle = "バックアップを保存する基準フォルダを指定してください";
constexpr const char* kTooLong =
    "バックアップルートフォルダのパスが長すぎます（2080バイト以上）\r\n"
    "バックアップルートフォルダは変更しませんでした";

// '$' in a table's text stands for the test's folder.
std::string In(const std::string& dir, const std::string& text) {
    std::string out;
    for (char c : text) out += c == '$' ? dir : std::string(1, c);
    return out;
}

// One user action, or for Greyed a check. The text also names the step in the failure list, which
// is why Escape and CloseBox carry one although they look up no control.
struct Step {
    enum Kind { Click, Type, Greyed, Escape, CloseBox } kind;
    std::string text;  // the control's text, or what is typed
    int checked = 0;   // Greyed: the state the greyed box keeps
};

struct Options {
    int32_t doImage, doFile, move, startMin, serialFilter;
    bool operator==(const Options&) const = default;
};

// Prints the five values without separators in field order, so a failed comparison reads like
// 11001 for image, file and serial filter on.
std::ostream& operator<<(std::ostream& out, const Options& o) {
    return out << o.doImage << o.doFile << o.move << o.startMin << o.serialFilter;
}

// Copies the window's raw integers rather than booleans, so a stored 2 or -1 would differ from the
// expected 1.
Options OptionsOf(const CMonitorDlg& w) {
    return {w.m_doImage, w.m_doFile, w.m_moveAfterBackup, w.m_startMinimized, w.m_serialFilter};
}

// What the dialog run did, seen from inside and after.
struct Seen {
    std::string title;
    std::vector<std::string> failures;
    Options after{};
    std::string root;
};

// Carries out one step inside the open dialog. A step that fails is noted and the run goes on, so
// the later steps still get their chance to close the dialog.
void Perform(const std::string& dir, const Step& step, Seen& seen) {
    bool ok = true;
    switch (step.kind) {
        case Step::Click:
            ok = testsupport::ClickModalButton(step.text);
            break;
        case Step::Type:
            ok = testsupport::SetModalEditText(In(dir, step.text));
            break;
        case Step::Greyed:
            // Both halves must hold: the box is disabled, and it still shows the state it had
            // before it was greyed.
            ok = !testsupport::ModalButtonEnabled(step.text) &&
                 testsupport::ModalCheckState(step.text) == step.checked;
            break;
        case Step::Escape:
            ok = testsupport::PressEscapeInModal();
            break;
        case Step::CloseBox:
            ok = testsupport::CloseModalWindow();
            break;
    }
    if (!ok) seen.failures.push_back(step.text);
}

// Clicks 基本設定 and runs the steps inside the dialog; a dialog the steps
// left open is cancelled, so that a failure cannot hang the test.
void RunSettings(CMonitorDlg& w, const std::string& dir, const std::vector<Step>& steps,
                 Seen& seen) {
    // Queued before the click below, because that click returns only after the dialog has closed.
    // The steps therefore run inside the dialog's loop, and the references they capture stay valid
    // while they do.
    testsupport::PostToEventLoop([&] {
        seen.title = testsupport::ModalWindowTitle();
        // Without the expected dialog no step is tried; the title found stays in `seen` for the
        // test to compare.
        if (seen.title != kTitle) return;
        for (const Step& step : steps) Perform(dir, step, seen);
        // The title is asked for again because a successful run has closed the dialog by now.
        if (testsupport::ModalWindowTitle() == kTitle) {
            seen.failures.emplace_back("left open");
            testsupport::ClickModalButton(kCancel);
        }
    });
    testsupport::ClickButton(*w.GetDlgItem(1006));
    // Read after the dialog has gone, so these are the values the main window holds, not what the
    // controls showed.
    seen.after = OptionsOf(w);
    seen.root = w.m_backupRoot;
}

// One row of the table. '$' is expanded in the ini values, the typed text, the root, the boxes and
// the absent path, as the temporary folder's name is known only at run time. The last two fields
// have defaults, so most rows leave them out.
struct SettingsCase {
    const char* name;
    std::map<std::string, std::string> ini;
    std::vector<int> answers;  // to the message boxes, in order
    std::vector<Step> steps;
    Options after;
    std::string root;
    std::vector<std::string> boxes;
    std::string absent = {};          // a path that must not exist afterwards
    bool removeStandardRoot = false;  // before the dialog opens
};

// Lets googletest print a row by its name when it reports a parameter.
void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

// `here` is built from `dir`, so `dir` must be declared first. Destruction runs in reverse, which
// lets go of the working folder before the folder object itself goes.
class SettingsDialog : public testing::TestWithParam<SettingsCase> {
  protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir here{dir.path()};
    testsupport::ScopedScript scoped;
};

// Writes the ini file, queues the box answers, runs the steps in the main window and then compares
// options, root and message boxes with the row. The settings and answers must be in place before
// RunMainWindow starts.
TEST_P(SettingsDialog, TakesBackWhatTheUserSet) {
    const SettingsCase& c = GetParam();
    std::map<std::string, std::string> ini;
    for (const auto& [key, value] : c.ini) ini[key] = In(dir.path(), value);
    e2etest::WriteSettings(dir.path(), ini);
    // A plain file where a folder would be needed: the rows with the roots $/afile/sub and
    // $/afile/ depend on it to make the folder creation fail.
    testsupport::WriteFile(dir / "afile", "in the way");
    for (int answer : c.answers) scoped.script.AnswerBox(answer);
    Seen seen;
    testsupport::RunMainWindow(
        [&](CMonitorDlg& w) {
            // Takes away a BACKUP folder that is already there, so that the check for the folder
            // at the end can only be met by one made later. fs::remove throws if the folder is not
            // empty.
            if (c.removeStandardRoot) fs::remove(dir / "BACKUP");
            RunSettings(w, dir.path(), c.steps, seen);
        },
        99);
    EXPECT_EQ(seen.title, kTitle);
    // The streamed part is evaluated only when the expectation fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(seen.failures.empty()) << seen.failures.front();
    EXPECT_EQ(seen.after, c.after);
    const std::string root = In(dir.path(), c.root);
    EXPECT_EQ(seen.root, root);
    std::vector<std::string> boxes;
    for (const std::string& box : c.boxes) boxes.push_back(In(dir.path(), box));
    // Compares the whole list, so a missing box, an extra one or a different order fails as well.
    EXPECT_EQ(scoped.script.Boxes(), boxes);
    for (const auto& shown : scoped.script.shown()) {
        if (shown.text == kQuestion) {
            // The second button, Cancel, is the default, so pressing Enter without reading does
            // not turn deletion on.
            EXPECT_EQ(shown.type, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
        }
        if (shown.text == kUndone) {
            EXPECT_EQ(shown.type, MB_OK);
        }
    }
    // Rows with boxes are left out because two of them name roots that cannot be made.
    if (c.boxes.empty()) {
        EXPECT_TRUE(fs::is_directory(root)) << root;
    }
    if (!c.absent.empty()) {
        // The rows type $/never/made but name $/never here, so a parent folder left behind is
        // caught too.
        EXPECT_FALSE(fs::exists(In(dir.path(), c.absent)));
    }
}

// Rows with an empty ini show the defaults: image and file backup on, the rest off, root $/BACKUP.
// In the first row the stored 2, -1 and 7 each come back as 1 once 設定 is pressed. Only one
// trailing separator goes: $/two// becomes $/two/, while / stays as it is. 表 ends in the byte 0x5C
// in code page 932, the same value as a backslash, so a trim that looked at bytes alone would cut
// the character in half.
const SettingsCase kSettingsCases[] = {
    {"OkWithoutChangesStoresZeroOrOne",
     {{"DOIMAGE", "2"}, {"DOFILE", "-1"}, {"MOVE", "0"}, {"SERIALFILTER", "7"}},
     {},
     {{Step::Click, kOk}},
     {1, 1, 0, 0, 1},
     "$/BACKUP",
     {}},
    {"DeleteOptionAlreadyOnRaisesNoQuestion",
     {{"MOVE", "2"}},
     {},
     {{Step::Click, kOk}},
     {1, 1, 1, 0, 0},
     "$/BACKUP",
     {}},
    {"FileBackupOffGreysTheDeleteOptionAndKeepsIt",
     {{"MOVE", "1"}},
     {},
     {{Step::Click, kFile}, {Step::Greyed, kMove, 1}, {Step::Click, kOk}},
     {1, 0, 1, 0, 0},
     "$/BACKUP",
     {}},
    {"FileBackupOffFromTheStartGreysTheDeleteOption",
     {{"DOFILE", "0"}},
     {},
     {{Step::Greyed, kMove, 0}, {Step::Click, kOk}},
     {1, 0, 0, 0, 0},
     "$/BACKUP",
     {}},
    {"SettingTheDeleteOptionAsksAndOkKeepsIt",
     {},
     {IDOK},
     {{Step::Click, kMove}, {Step::Click, kOk}},
     {1, 1, 1, 0, 0},
     "$/BACKUP",
     {kQuestion}},
    {"CancelClearsTheDeleteOptionAndSaysSo",
     {},
     {IDCANCEL},
     {{Step::Click, kMove}, {Step::Click, kOk}},
     {1, 1, 0, 0, 0},
     "$/BACKUP",
     {kQuestion, kUndone}},
    {"ClearingAndSettingAgainAsks",
     {{"MOVE", "1"}},
     {IDOK},
     {{Step::Click, kMove}, {Step::Click, kMove}, {Step::Click, kOk}},
     {1, 1, 1, 0, 0},
     "$/BACKUP",
     {kQuestion}},
    {"EveryOtherBoxIsTakenAsSet",
     {},
     {},
     {{Step::Click, kImage}, {Step::Click, kStartMin}, {Step::Click, kFilter}, {Step::Click, kOk}},
     {0, 1, 0, 1, 1},
     "$/BACKUP",
     {}},
    {"StandardFolderThenOkMakesAndCreatesTheStandardRoot",
     {{"DEFDIR", "$/elsewhere"}},
     {},
     {{Step::Click, kStandard}, {Step::Click, kOk}},
     {1, 1, 0, 0, 0},
     "$/BACKUP",
     {},
     "",
     true},
    {"OneTrailingSeparatorIsRemoved",
     {},
     {},
     {{Step::Type, "$/new/root/"}, {Step::Click, kOk}},
     {1, 1, 0, 0, 0},
     "$/new/root",
     {}},
    {"TwoTrailingSeparatorsLoseOnlyTheLast",
     {},
     {},
     {{Step::Type, "$/two//"}, {Step::Click, kOk}},
     {1, 1, 0, 0, 0},
     "$/two/",
     {}},
    {"TheFileSystemRootStaysAsChosen",
     {},
     {},
     {{Step::Type, "/"}, {Step::Click, kOk}},
     {1, 1, 0, 0, 0},
     "/",
     {}},
    {"AMultiByteLastCharacterIsKeptWhole",
     {},
     {},
     {{Step::Type, "$/バックアップ表"}, {Step::Click, kOk}},
     {1, 1, 0, 0, 0},
     "$/バックアップ表",
     {}},
    {"CancelChangesNothingAndCreatesNoFolder",
     {},
     {},
     {{Step::Click, kImage},
      {Step::Click, kFile},
      {Step::Click, kStartMin},
      {Step::Click, kFilter},
      {Step::Type, "$/never/made"},
      {Step::Click, kCancel}},
     {1, 1, 0, 0, 0},
     "$/BACKUP",
     {},
     "$/never"},
    {"EscapeChangesNothing",
     {},
     {},
     {{Step::Click, kImage}, {Step::Type, "$/never/made"}, {Step::Escape, "Escape"}},
     {1, 1, 0, 0, 0},
     "$/BACKUP",
     {},
     "$/never"},
    {"TheCloseBoxChangesNothing",
     {},
     {},
     {{Step::Click, kFilter}, {Step::Type, "$/never/made"}, {Step::CloseBox, "close box"}},
     {1, 1, 0, 0, 0},
     "$/BACKUP",
     {},
     "$/never"},
    {"ARootThatCannotBeMadeIsStoredAndTold",
     {},
     {},
     {{Step::Type, "$/afile/sub"}, {Step::Click, kOk}},
     {1, 1, 0, 0, 0},
     "$/afile/sub",
     {"バックアップルートフォルダ $/afile/sub を作成できませんでした\r\nNot a directory"}},
    {"AFileOfTheRootsNameIsTold",
     {},
     {},
     {{Step::Type, "$/afile/"}, {Step::Click, kOk}},
     {1, 1, 0, 0, 0},
     "$/afile",
     {"バックアップルートフォルダ $/afile を作成できませんでした\r\nFile exists"}},
};

// The generator turns each row's name into the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(MainWindow, SettingsDialog, testing::ValuesIn(kSettingsCases),
                         [](const testing::TestParamInfo<SettingsCase>& info) {
                             return std::string(info.param.name);
                         });

// The expected outcome for one length of typed root; `bytes` counts a trailing separator.
struct LengthCase {
    const char* name;
    size_t bytes;   // of the text typed
    bool trailing;  // its last byte is a separator
    bool refused;
};

void PrintTo(const LengthCase& c, std::ostream* out) {
    *out << c.name;
}

class RootLength : public testing::TestWithParam<LengthCase> {
  protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir here{dir.path()};
    testsupport::ScopedScript scoped;
};

// Folders of 200 bytes below the test's folder, cut to the length asked for.
std::string PathOfLength(const std::string& dir, size_t bytes, bool trailing) {
    // From a 20-byte folder, 2079 bytes takes eleven parts of 201 bytes, 2231 in all, cut back to
    // 2079. Each name stays within the usual limit of 255 bytes. A folder longer than `bytes`
    // would itself be cut.
    std::string path = dir;
    while (path.size() < bytes) path += "/" + std::string(200, 'a');
    path.resize(bytes);
    // The cut can fall right behind a separator. That byte is replaced so that only the `trailing`
    // rows end in one; otherwise the result would depend on the length of the temporary folder's
    // name.
    if (path.back() == '/') path.back() = 'b';
    if (trailing) path.back() = '/';
    return path;
}

// The options are taken; a root text too long for the folder creation is not.
TEST_P(RootLength, ARootOf2080BytesOrMoreIsRefused) {
    const LengthCase& c = GetParam();
    const std::string typed = PathOfLength(dir.path(), c.bytes, c.trailing);
    ASSERT_EQ(typed.size(), c.bytes);
    Seen seen;
    testsupport::RunMainWindow(
        [&](CMonitorDlg& w) {
            // The filter is clicked along with the typed root to show that a refused root does not
            // hold back the other options.
            RunSettings(w, dir.path(),
                        {{Step::Click, kFilter}, {Step::Type, typed}, {Step::Click, kOk}}, seen);
        },
        99);
    EXPECT_TRUE(seen.failures.empty());
    EXPECT_EQ(seen.after, (Options{1, 1, 0, 0, 1}));
    if (c.refused) {
        // The root from before the dialog stays, and the one box tells the user so.
        EXPECT_EQ(seen.root, dir / "BACKUP");
        EXPECT_EQ(scoped.script.Boxes(), std::vector<std::string>{kTooLong});
    } else {
        // Compared with the text as typed, which works because no accepted row ends in a separator
        // that would be trimmed.
        EXPECT_EQ(seen.root, typed);
        EXPECT_TRUE(scoped.script.Boxes().empty());
        EXPECT_TRUE(fs::is_directory(typed));
    }
}

// The first two rows sit on either side of the limit. The third would be 2079 bytes without its
// separator, so its refusal shows that the length is measured before the separator is removed.
const LengthCase kLengthCases[] = {
    {"Of2079BytesIsTaken", 2079, false, false},
    {"Of2080BytesIsRefused", 2080, false, true},
    {"Of2080BytesWithATrailingSeparatorIsRefused", 2080, true, true},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, RootLength, testing::ValuesIn(kLengthCases),
                         [](const testing::TestParamInfo<LengthCase>& info) {
                             return std::string(info.param.name);
                         });

// The same set-up as the tables use, for tests that need steps of their own.
class SettingsButton : public testing::Test {
  protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir here{dir.path()};
    testsupport::ScopedScript scoped;
};

// A chosen folder lands in the edit; a cancelled browser leaves it.
TEST_F(SettingsButton, TheBrowsersAnswerLandsInTheEdit) {
    const std::string chosen = dir / "chosen";
    // Answers are used in the order they are queued: the first browse gets the folder, the second
    // gets none, as if cancelled.
    scoped.script.AnswerPath(chosen);
    scoped.script.AnswerPath(std::nullopt);
    std::vector<std::string> edits;
    Seen seen;
    testsupport::RunMainWindow(
        [&](CMonitorDlg& w) {
            // Posts its own steps instead of calling RunSettings, because the edit has to be read
            // between the clicks.
            testsupport::PostToEventLoop([&] {
                edits.push_back(testsupport::ModalEditText());
                testsupport::ClickModalButton(kBrowse);
                edits.push_back(testsupport::ModalEditText());
                testsupport::ClickModalButton(kBrowse);
                edits.push_back(testsupport::ModalEditText());
                testsupport::ClickModalButton(kOk);
            });
            testsupport::ClickButton(*w.GetDlgItem(1006));
            seen.root = w.m_backupRoot;
        },
        99);
    // The three readings are the text at opening, after the folder was chosen and after the
    // cancelled browse.
    EXPECT_EQ(edits, (std::vector<std::string>{dir / "BACKUP", chosen, chosen}));
    std::vector<std::string> titles;
    // The script records message boxes as well, so only the folder entries are compared.
    for (const auto& shown : scoped.script.shown()) {
        if (shown.kind == ScriptedResponder::Shown::Folder) titles.push_back(shown.text);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{kBrowseTitle, kBrowseTitle}));
    EXPECT_EQ(seen.root, chosen);
    // The test never makes this folder itself; it has to come from pressing 設定.
    EXPECT_TRUE(fs::is_directory(chosen));
}

// Long work disables the exit, the refresh and the list, never this button.
TEST_F(SettingsButton, StaysUsableWhileTheControlsAreDisabled) {
    Seen seen;
    bool enabled = false;
    testsupport::RunMainWindow(
        [&](CMonitorDlg& w) {
            w.EnableControls(FALSE);
            // Sampled inside the window while the controls are disabled, and checked once the
            // window has closed.
            enabled = w.GetDlgItem(1006)->IsWindowEnabled() != FALSE;
            RunSettings(w, dir.path(), {{Step::Click, kFilter}, {Step::Click, kOk}}, seen);
            // The exit is among the controls that were disabled, so they are enabled again before
            // the window is closed.
            w.EnableControls(TRUE);
        },
        99);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(seen.title, kTitle);
    // The button did more than look enabled: the dialog opened and its change was taken.
    EXPECT_EQ(seen.after.serialFilter, 1);
}

// Nothing is written while the program runs; the exit command saves what 設定 took.
TEST_F(SettingsButton, TheValuesReachTheSettingsFileAtExit) {
    // The 2 makes a rewrite visible, as the dialog stores 1 in its place.
    e2etest::WriteSettings(dir.path(), {{"DOIMAGE", "2"}});
    const std::string before = testsupport::ReadFile(dir / "ZVL12.ini");
    // Answers the question that clicking the delete option raises; without OK the option would be
    // cleared again.
    scoped.script.AnswerBox(IDOK);
    Seen seen;
    std::string during;
    testsupport::RunMainWindow(
        [&](CMonitorDlg& w) {
            RunSettings(w, dir.path(),
                        {{Step::Click, kMove},
                         {Step::Click, kFilter},
                         {Step::Click, kStartMin},
                         {Step::Type, "$/saved/"},
                         {Step::Click, kOk}},
                        seen);
            // Read after 設定 but before OnExit. The other way round, the comparison with `before`
            // would see the file already saved.
            during = testsupport::ReadFile(dir / "ZVL12.ini");
            w.OnExit();
        },
        99);
    EXPECT_TRUE(seen.failures.empty());
    EXPECT_EQ(during, before);
    const auto keys = testsupport::IniKeys(dir / "ZVL12.ini");
    EXPECT_EQ(keys.at("DOIMAGE"), "1");
    EXPECT_EQ(keys.at("DOFILE"), "1");
    EXPECT_EQ(keys.at("MOVE"), "1");
    EXPECT_EQ(keys.at("STARTMIN"), "1");
    EXPECT_EQ(keys.at("SERIALFILTER"), "1");
    // "$/saved/" was typed, so the saved value shows the trimmed root.
    EXPECT_EQ(keys.at("DEFDIR"), dir / "saved");
    EXPECT_TRUE(fs::is_directory(dir / "saved"));
}

}  // namespace
