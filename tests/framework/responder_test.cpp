/*
 * Pins down how a program without windows answers its user. HeadlessResponder turns boxes,
 * balloons, dialogs and status changes into tagged text lines and answers questions with a cancel,
 * while ScriptedResponder plays back queued answers and records what it was shown. Output and time
 * both go through callbacks handed to the headless responder, so the tests compare exact lines and
 * step past the status throttle without sleeping.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/headlessresponder.h"
#include "tests/support/scriptedresponder.h"

namespace {

// A headless responder writing into a vector, on a clock the test moves.
struct Captured {
    // Must stay declared before responder: members are destroyed in reverse order, and a responder
    // that goes away still writes its held status through the callback into this vector. Both
    // callbacks capture this, so a Captured must not be copied or moved.
    std::vector<std::string> lines;
    int64_t now = 5000;
    HeadlessResponder responder{[this](const std::string& l) { lines.push_back(l); },
                                [this] { return now; }};
};

// One row of the box table. The name becomes the suffix of the test's name, so it has to be unique
// and made of letters and digits.
struct BoxCase {
    const char* name;
    std::string text;
    UINT type;
    int answer;
    std::string line;
};

class HeadlessBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(HeadlessBoxes, PrintsOneLineAndTakesTheDefaultButton) {
    const BoxCase& c = GetParam();
    Captured out;
    EXPECT_EQ(out.responder.MessageBox(c.text, c.type), c.answer);
    EXPECT_EQ(out.lines, std::vector<std::string>{c.line});
}

// CR LF and a lone LF both come out as one " | ", so a box stays on one line. The tag follows the
// buttons and not the icon: MB_ICONEXCLAMATION with a lone OK is still [box]. PlainQuestion has no
// MB_DEFBUTTON2 and is answered IDCANCEL all the same.
INSTANTIATE_TEST_SUITE_P(
    Table, HeadlessBoxes,
    testing::Values(
        BoxCase{"Ok", "FAT系フォーマット以外処理できません", MB_OK, IDOK,
                "[box] FAT系フォーマット以外処理できません"},
        BoxCase{
            "LineBreaks",
            "論理イメージバックアップに失敗しました。\r\nファイルバックアップはキャンセルされます",
            MB_OK, IDOK,
            "[box] 論理イメージバックアップに失敗しました。 | "
            "ファイルバックアップはキャンセルされます"},
        BoxCase{"WarningQuestion", "本当に書き込みますか？",
                MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, IDCANCEL,
                "[question] 本当に書き込みますか？ -> Cancel"},
        BoxCase{"PlainQuestion", "a\nb", MB_OKCANCEL, IDCANCEL, "[question] a | b -> Cancel"},
        BoxCase{"ExclamationOk", "x", MB_ICONEXCLAMATION, IDOK, "[box] x"}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(HeadlessResponder, BalloonsAndDialogsAreLinesAndDialogsAreCancelled) {
    Captured out;
    // The last two arguments, 10000 and 1, leave no trace in the printed line.
    out.responder.ShowBalloon("Zelvan", "ドライブ 'E' をバックアップ中\r\nそっと", 10000, 1);
    EXPECT_EQ(
        out.responder.OpenFile(OpenFileRequest{"イメージファイル", "ZVK", "*.ZVK", "/", "ZVK"}),
        std::nullopt);
    EXPECT_EQ(out.responder.BrowseFolder("フォルダ", "/tmp"), std::nullopt);
    EXPECT_EQ(out.lines,
              (std::vector<std::string>{"[balloon] Zelvan: ドライブ 'E' をバックアップ中 | そっと",
                                        "[open-file] イメージファイル -> Cancel",
                                        "[browse-folder] フォルダ -> Cancel"}));
}

// At most one status line a second; what came meanwhile is held, and only
// the latest of it is written, later or at the end.
TEST(HeadlessResponder, StatusLinesAreThrottledWithoutLosingTheLast) {
    // The clock starts at 5000, where A is written. At 5100 B is held and then replaced by C. At
    // 6100, 1100 ms after A, D goes out directly and the held C is dropped. At 6110 "done" is held
    // until the flush.
    Captured out;
    out.responder.StatusChanged("copying... A.JPG - E:\\");
    out.now += 100;
    out.responder.StatusChanged("copying... B.JPG - E:\\");
    out.responder.StatusChanged("copying... C.JPG - E:\\");
    EXPECT_EQ(out.lines, std::vector<std::string>{"[status] copying... A.JPG - E:\\"});
    out.now += 1000;
    out.responder.StatusChanged("copying... D.JPG - E:\\");  // a second on: written at once
    out.responder.StatusChanged("copying... D.JPG - E:\\");  // unchanged: nothing
    out.now += 10;
    out.responder.StatusChanged("done");
    EXPECT_EQ(out.lines.size(), 2u);
    out.responder.FlushStatus();
    // The first flush emptied the held status, so a second one must not print "done" again.
    out.responder.FlushStatus();
    EXPECT_EQ(out.lines,
              (std::vector<std::string>{"[status] copying... A.JPG - E:\\",
                                        "[status] copying... D.JPG - E:\\", "[status] done"}));
}

TEST(HeadlessResponder, HeldStatusIsWrittenWhenTheResponderGoes) {
    std::vector<std::string> lines;
    {
        // The clock never moves here, so "two" can't come out by time passing. Only the end of
        // this scope writes it, which is why lines is declared outside.
        int64_t now = 0;
        HeadlessResponder responder([&](const std::string& l) { lines.push_back(l); },
                                    [&] { return now; });
        responder.StatusChanged("one");
        responder.StatusChanged("two");
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"[status] one", "[status] two"}));
}

TEST(ScriptedResponder, AnswersFromTheScriptThenWithDefaults) {
    ScriptedResponder script;
    // Box answers are used in the order queued, whatever the type of the box. Paths are queued
    // apart from them, so the boxes below don't use up the path.
    script.AnswerBox(IDOK);
    script.AnswerBox(IDCANCEL);
    script.AnswerPath(std::string("/tmp/a.ZVK"));
    EXPECT_EQ(script.MessageBox("first", 0x131), IDOK);
    EXPECT_EQ(script.MessageBox("second", MB_OK), IDCANCEL);
    EXPECT_EQ(script.MessageBox("third", 0x131), IDCANCEL);  // script used up: default
    EXPECT_EQ(script.MessageBox("fourth", MB_OK), IDOK);
    EXPECT_EQ(script.OpenFile(OpenFileRequest{"open", "", "", "", ""}), "/tmp/a.ZVK");
    // The single scripted path went to OpenFile, so this dialog falls back to being cancelled.
    EXPECT_EQ(script.BrowseFolder("folder", "/"), std::nullopt);
    script.ShowBalloon("Zelvan", "Zelvan 起動中", 1000, 1);
    script.StatusChanged("s");
    EXPECT_EQ(script.Boxes(), (std::vector<std::string>{"first", "second", "third", "fourth"}));
    EXPECT_EQ(script.Balloons(), std::vector<std::string>{"Zelvan 起動中"});
    EXPECT_EQ(script.Statuses(), std::vector<std::string>{"s"});
    // All kinds share one list in call order: boxes at 0 to 3, open-file at 4, browse-folder at 5,
    // the balloon at 6 and the status at 7.
    ASSERT_EQ(script.shown().size(), 8u);
    EXPECT_EQ(script.shown()[0].type, 0x131u);
    // A balloon reuses the fields of a box: type holds its third argument and flags its fourth.
    // The reference is read before Clear empties the list.
    const auto& balloon = script.shown()[6];
    EXPECT_EQ(balloon.kind, ScriptedResponder::Shown::Balloon);
    EXPECT_EQ(balloon.title, "Zelvan");
    EXPECT_EQ(balloon.type, 1000u);
    EXPECT_EQ(balloon.flags, 1u);
    EXPECT_EQ(script.shown()[4].kind, ScriptedResponder::Shown::OpenFile);
    EXPECT_EQ(script.shown()[4].text, "open");
    script.Clear();
    EXPECT_TRUE(script.shown().empty());
}

}  // namespace
