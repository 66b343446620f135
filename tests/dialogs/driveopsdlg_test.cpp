// The dialog's own behaviour: its fields, the list editing, and what each way
// of closing it hands back.
#include <gtest/gtest.h>

#include "dialogs/parsehex.h"
#include "drives/volumeidentity.h"
#include "tests/dialogs/opsrun.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowdriver.h"

namespace {

using opstest::Click;
using opstest::Entry;
using opstest::OpsStart;

constexpr const char* kAlready = "すでにそのボリュームシリアルは登録されています。";
// The lower half has leading zeros, so a field or list text that drops them would show as 3C
// instead of 003C.
constexpr uint32_t kSerial = 0x1A2B003C;

struct DialogCase {
    const char* name;
    OpsStart start;
    // Runs inside the open dialog and has to end by closing it; the fields after it are what must
    // come back once it has closed.
    std::function<void(CDriveOpsDlg&)> act;
    INT_PTR result;
    int32_t action;
    int32_t filter;
    std::vector<Entry> registered;
    // The full list of expected message boxes, so an empty list also means that none may appear.
    std::vector<std::string> boxes;
};

// Fills the two fields and nothing more; the serial joins the list when button 1014 is clicked.
void SetNewSerial(CDriveOpsDlg& d, const std::string& upper, const std::string& lower) {
    d.m_newUpper.SetWindowText(upper);
    d.m_newLower.SetWindowText(lower);
}

// Changes the switch and the list, then leaves by `id`.
std::function<void(CDriveOpsDlg&)> EditThenClick(int id) {
    // Captures id by value because the returned function is called long after EditThenClick has
    // returned.
    return [id](CDriveOpsDlg& d) {
        // Flips the switch, so whether it opened at 0 or 1, a way out that wrongly applies the
        // edits gives a different filter value.
        d.m_filterCheck.SetCheck(d.m_filterCheck.GetCheck() == 0 ? 1 : 0);
        SetNewSerial(d, "0BAD", "F00D");
        Click(d, 1014);
        Click(d, id);
    };
}

// These lists must stay above kCases, which copies them while it is being initialised; objects in
// one source file are initialised in the order of their definitions.
const std::vector<Entry> kOne{{"0001-0000", 0x00010000}};
const std::vector<Entry> kOneAndNew{{"0001-0000", 0x00010000}, {"0BAD-F00D", 0x0BADF00D}};
const std::vector<Entry> kFive{{"0001-0000", 0x00010000},
                               {"0002-0000", 0x00020000},
                               {"0003-0000", 0x00030000},
                               {"0004-0000", 0x00040000},
                               {"0005-0000", 0x00050000}};

const DialogCase kCases[] = {
    {"OpensWithTheSerialInBothPairsAndRegistersIt",
     {opstest::kE, kSerial, 1, {}},
     [](CDriveOpsDlg& d) {
         EXPECT_EQ(d.m_prompt.GetWindowText(), "ドライブ 'E' に行う処理を選択してください");
         EXPECT_EQ(d.m_currentUpper.GetWindowText(), "1A2B");
         EXPECT_EQ(d.m_currentLower.GetWindowText(), "003C");
         // The new pair starts out with the current serial, so registering at once, without
         // typing, adds the drive's own serial.
         EXPECT_EQ(d.m_newUpper.GetWindowText(), "1A2B");
         EXPECT_EQ(d.m_newLower.GetWindowText(), "003C");
         EXPECT_EQ(d.m_currentLabel.GetWindowText(), "CAMERA");
         EXPECT_EQ(d.m_newLabel.GetWindowText(), "CAMERA");
         EXPECT_EQ(d.m_filterCheck.GetCheck(), 1);
         // 1014 registers the serial in the new pair, and 2 closes the dialog with the switch and
         // list applied.
         Click(d, 1014);
         Click(d, 2);
     },
     IDOK,
     kActionNone,
     1,
     {{"1A2B-003C", kSerial}},
     {}},
    {"DuplicateWrittenInLowerCaseIsRefused",
     {opstest::kE, kSerial, 0, {{"1A2B-003C", kSerial}}},
     [](CDriveOpsDlg& d) {
         // Both spellings parse to 0x1A2B003C, so the entry is refused although its text differs
         // in case.
         SetNewSerial(d, "1a2b", "003c");
         Click(d, 1014);
         EXPECT_EQ(d.m_serials.GetCount(), 1);
         Click(d, 2);
     },
     IDOK,
     kActionNone,
     0,
     {{"1A2B-003C", kSerial}},
     {kAlready}},
    {"DuplicateIsFoundByItemDataNotText",
     {opstest::kE, kSerial, 0, {{"CARD", kSerial}}},
     [](CDriveOpsDlg& d) {
         // Nothing is typed: the new pair already holds the serial, and the entry named CARD
         // carries the same number as its item data.
         Click(d, 1014);
         Click(d, 2);
     },
     IDOK,
     kActionNone,
     0,
     {{"CARD", kSerial}},
     {kAlready}},
    {"FifthLowerDigitIsOredIntoTheUpperHalf",
     {opstest::kE, kSerial, 0, {}},
     [](CDriveOpsDlg& d) {
         // The halves join as 0xABCE0000 | 0x00012345 = 0xABCF2345: the fifth digit sets the
         // lowest bit of the upper half, turning E into F.
         SetNewSerial(d, "ABCE", "12345");
         Click(d, 1014);
         Click(d, 2);
     },
     IDOK,
     kActionNone,
     0,
     {{"ABCF-2345", 0xABCF2345}},
     {}},
    {"FifthLowerDigitOnABitAlreadySet",
     {opstest::kE, kSerial, 0, {}},
     [](CDriveOpsDlg& d) {
         // Here the lowest bit of D is already set, so the OR leaves ABCD as it is; an addition
         // would carry to ABCE.
         SetNewSerial(d, "ABCD", "12345");
         Click(d, 1014);
         Click(d, 2);
     },
     IDOK,
     kActionNone,
     0,
     {{"ABCD-2345", 0xABCD2345}},
     {}},
    {"EmptyFieldsGiveZero",
     {opstest::kE, kSerial, 0, {}},
     [](CDriveOpsDlg& d) {
         // An empty field parses to 0 and is accepted, so 0000-0000 is registered without a
         // message box.
         SetNewSerial(d, "", "");
         Click(d, 1014);
         Click(d, 2);
     },
     IDOK,
     kActionNone,
     0,
     {{"0000-0000", 0}},
     {}},
    {"DeregisterRemovesEverySelectedEntryAdjacentOnesToo",
     {opstest::kE, kSerial, 0, kFive},
     [](CDriveOpsDlg& d) {
         // Indexes count from 0, so the first and fourth entries stay. Removing in rising order
         // without adjusting the index would skip the entry after each removed one, which the
         // neighbours 1 and 2 would show.
         for (int i : {1, 2, 4}) d.m_serials.SetSel(i, TRUE);
         Click(d, 1015);
         Click(d, 2);
     },
     IDOK,
     kActionNone,
     0,
     {{"0001-0000", 0x00010000}, {"0004-0000", 0x00040000}},
     {}},
    {"DeregisterWithNothingSelectedKeepsAll",
     {opstest::kE, kSerial, 0, kFive},
     [](CDriveOpsDlg& d) {
         Click(d, 1015);
         Click(d, 2);
     },
     IDOK,
     kActionNone,
     0,
     kFive,
     {}},
    {"RecoveryHandsBackTheOpeningSwitchAndList",
     {opstest::kE, kSerial, 1, kOne},
     EditThenClick(1),
     IDOK,
     kActionRecovery,
     1,
     kOne,
     {}},
    {"ImageBackupHandsBackTheOpeningSwitchAndList",
     {opstest::kE, kSerial, 0, kOne},
     EditThenClick(1002),
     IDOK,
     kActionImageBackup,
     0,
     kOne,
     {}},
    {"FileBackupHandsBackTheOpeningSwitchAndList",
     {opstest::kE, kSerial, 1, kOne},
     EditThenClick(1003),
     IDOK,
     kActionFileBackup,
     1,
     kOne,
     {}},
    {"FinishAppliesSwitchAndList",
     {opstest::kE, kSerial, 0, kOne},
     EditThenClick(2),
     IDOK,
     kActionNone,
     1,
     kOneAndNew,
     {}},
    {"EscapeApplies",
     {opstest::kE, kSerial, 1, kOne},
     [](CDriveOpsDlg& d) {
         // Escape is not a cancel here: the cleared switch and the new entry are both applied and
         // the result is IDOK.
         d.m_filterCheck.SetCheck(0);
         SetNewSerial(d, "0BAD", "F00D");
         Click(d, 1014);
         testsupport::PressKey(d, testsupport::Key::Escape);
     },
     IDOK,
     kActionNone,
     0,
     kOneAndNew,
     {}},
    {"CloseBoxApplies",
     {opstest::kE, kSerial, 0, kOne},
     [](CDriveOpsDlg& d) {
         d.m_filterCheck.SetCheck(1);
         SetNewSerial(d, "0BAD", "F00D");
         Click(d, 1014);
         // The close box counts as finishing too; button 3, in the last case, is what discards the
         // edits.
         testsupport::CloseWindow(d);
     },
     IDOK,
     kActionNone,
     1,
     kOneAndNew,
     {}},
    {"CancelKeepsSwitchAndList",
     {opstest::kE, kSerial, 0, kOne},
     EditThenClick(3),
     IDCANCEL,
     kActionNone,
     0,
     kOne,
     {}},
};

class DriveOpsDialog : public testing::TestWithParam<DialogCase> {
  protected:
    // The skip leaves SetUp at once and GoogleTest then does not run the test body. The image gets
    // the serial and label that the first case expects to read in the fields.
    void SetUp() override {
        if (!testsupport::HaveCommand("mkfs.fat")) GTEST_SKIP() << "mkfs.fat is not installed";
        testsupport::MakeFatImage(dir / "card.img", 1440, 12, kSerial, "CAMERA");
        testsupport::LinkDrive(dir.path(), 'E', dir / "card.img");
    }
    testsupport::TempDir dir;
};

TEST_P(DriveOpsDialog, Table) {
    const DialogCase& c = GetParam();
    testsupport::ScopedChdir here(dir.path());
    testsupport::ScopedScript s;
    const opstest::OpsOutcome out = opstest::RunDriveOps(c.start, c.act);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.action, c.action);
    EXPECT_EQ(out.filter, c.filter);
    // No case in the table writes to the card, so this must stay 0 for each way of closing.
    EXPECT_EQ(out.written, 0);
    EXPECT_EQ(out.registered, c.registered);
    EXPECT_EQ(s.script.Boxes(), c.boxes);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriveOpsDialog, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DialogCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ParseHex, IsLenient) {
    struct Case {
        const char* text;
        uint32_t value;
    } const cases[] = {
        {"", 0},
        {"1a2B", 0x1A2B},
        {"12G4", 0x1204},
        {"123456789", 0x23456789},
        // Each byte of the code page 932 form is a digit, a non-digit one zero.
        {"1ｱ", 0x10},
        {"1あ", 0x100},
        {"あ1", 0x001},
        {"1😀", 0x10},     // no code page 932 form: one '?'
        {"1\xFF", 0x10},  // a stray byte is one byte
        {"FFFFFFFF", 0xFFFFFFFF},
    };
    // A bad character still takes up a digit's place: 12G4 reads as 1, 2, 0, 4. Nine digits
    // overflow 32 bits and the first is lost, giving 0x23456789. A character of two bytes in code
    // page 932 takes two places, so 1 followed by one gives 0x100.
    for (const Case& c : cases) EXPECT_EQ(ParseHex(c.text), c.value) << c.text;
    // 0x12345 moved up 16 bits is 0x123450000, of which 32 bits keep 0x23450000.
    EXPECT_EQ(SerialFromFields("12345", "0"), 0x23450000u) << "upper bits shift out";
    // The lower field is not cut to 16 bits, so eight digits there fill the whole serial.
    EXPECT_EQ(SerialFromFields("0", "FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(SerialText(SerialFromFields("1あ", "0")), "0100-0000");
}

}  // namespace
