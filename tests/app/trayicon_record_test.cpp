/*
 * Checks the record that CTrayIcon fills for each shell operation and what the user then gets to
 * see. Calls go through CTrayIcon; its RecordSize, Flags and Tip show the record of the last
 * operation, while Icon and the scripted responder show the resulting tip and balloons. An icon
 * must be added before a callback, balloon or delete can succeed. The cut cases at the end send
 * long texts through the same calls and check that the limits, counted in bytes, never split a
 * UTF-8 character.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/trayicon.h"
#include "tests/support/scopedresponder.h"
#include "tests/support/scriptedresponder.h"

namespace {

constexpr UINT kIconId = 4096;
constexpr const char* kTip = "Zelvan version 1.0.0";

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += piece;
    return out;
}

// Every byte sequence is whole UTF-8: no lead byte without all its continuation bytes.
bool IsWholeUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the sequence: "あ" starts with 0xE3, which gives 3, and
        // "𠀋" with 0xF0, which gives 4.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A sequence that would run past the end was cut, and the check also keeps the inner loop
        // within the text.
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            // Continuation bytes have 10 as their top two bits, which the mask 0xC0 isolates.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

TEST(TrayIconRecord, EachOperationWritesItsSizeAndFlagsAndTheTipSurvivesBalloons) {
    testsupport::ScopedScript scoped;
    CTrayIcon tray;
    ASSERT_EQ(tray.AddIcon(128, kIconId, nullptr, kTip), TRUE);
    EXPECT_EQ(tray.RecordSize(), 88u);
    // The flags are the shell's NIF bits: 6 is icon (2) plus tip (4), 1 is the callback message,
    // and 0x14 is balloon (0x10) plus tip.
    EXPECT_EQ(tray.Flags(), 6u);
    ASSERT_EQ(tray.SetCallbackMessage(273, nullptr), TRUE);
    EXPECT_EQ(tray.RecordSize(), 88u);
    EXPECT_EQ(tray.Flags(), 1u);
    ASSERT_EQ(tray.ShowBalloon(kIconId, nullptr, "Zelvan", "one", 10000, 1), TRUE);
    EXPECT_EQ(tray.RecordSize(), 504u);
    EXPECT_EQ(tray.Flags(), 0x14u);
    ASSERT_EQ(tray.ShowBalloon(kIconId, nullptr, "Zelvan", "two", 3000, 0), TRUE);
    // Read after two balloons: their records carry the tip flag too, so a tip lost on the way
    // would replace the one from the add.
    EXPECT_EQ(tray.Tip(), kTip);
    EXPECT_EQ(tray.Icon().Tip(), kTip) << "the shell shows the tip of the add";
    ASSERT_EQ(tray.DeleteIcon(kIconId, nullptr), TRUE);
    EXPECT_EQ(tray.RecordSize(), 88u);
    EXPECT_EQ(tray.Flags(), 2u);
    EXPECT_FALSE(tray.Icon().IsAdded());
    EXPECT_EQ(scoped.script.Balloons(), (std::vector<std::string>{"one", "two"}));
    const auto& shown = scoped.script.shown();
    ASSERT_EQ(shown.size(), 2u);
    // The responder gets the balloon's timeout as type and its icon kind as flags, the last two
    // arguments of ShowBalloon.
    EXPECT_EQ(shown[0].type, 10000u);
    EXPECT_EQ(shown[0].flags, 1u);
    EXPECT_EQ(shown[1].type, 3000u);
    EXPECT_EQ(shown[1].flags, 0u);
}

TEST(TrayIconRecord, AddWithoutTipShowsAnEmptyTip) {
    CTrayIcon tray;
    ASSERT_EQ(tray.AddIcon(128, kIconId, nullptr, nullptr), TRUE);
    // Without a tip the tip bit stays off, so the flags are 2 where an add with a tip gives 6.
    EXPECT_EQ(tray.Flags(), 2u);
    EXPECT_EQ(tray.Icon().Tip(), "");
}

TEST(TrayIconRecord, NullTitleOrTextGiveEmptyOnes) {
    testsupport::ScopedScript scoped;
    CTrayIcon tray;
    tray.AddIcon(128, kIconId, nullptr, kTip);
    tray.ShowBalloon(kIconId, nullptr, nullptr, "text", 100, 0);
    // The order matters: this null text follows a balloon that had one, and the null title below
    // follows "Zelvan", so anything left over in the record would show.
    tray.ShowBalloon(kIconId, nullptr, "Zelvan", nullptr, 100, 0);
    tray.ShowBalloon(kIconId, nullptr, nullptr, nullptr, 100, 0);
    const auto& shown = scoped.script.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "");
    EXPECT_EQ(shown[0].text, "text");
    EXPECT_EQ(shown[1].title, "Zelvan");
    EXPECT_EQ(shown[1].text, "") << "a null text is not the previous balloon's";
    EXPECT_EQ(shown[2].title, "");
    EXPECT_EQ(shown[2].text, "");
}

// The shell's calls fail without an icon: nothing is shown before the add or after the delete.
TEST(TrayIconRecord, NoBalloonWithoutTheIcon) {
    testsupport::ScopedScript scoped;
    CTrayIcon tray;
    EXPECT_EQ(tray.ShowBalloon(kIconId, nullptr, "Zelvan", "early", 100, 1), FALSE);
    EXPECT_EQ(tray.SetCallbackMessage(273, nullptr), FALSE);
    tray.AddIcon(128, kIconId, nullptr, kTip);
    EXPECT_EQ(tray.AddIcon(128, kIconId, nullptr, kTip), FALSE) << "added once only";
    tray.DeleteIcon(kIconId, nullptr);
    EXPECT_EQ(tray.ShowBalloon(kIconId, nullptr, "Zelvan", "late", 100, 1), FALSE);
    EXPECT_EQ(tray.DeleteIcon(kIconId, nullptr), FALSE);
    // Covers both refused balloons, the early and the late one: besides returning FALSE they must
    // not have reached the responder.
    EXPECT_TRUE(scoped.script.Balloons().empty());
}

// Names the field that gets a case's input; the other fields keep short fixed texts.
enum class Field { Tip, Title, Text };

struct CutCase {
    const char* name;
    Field field;
    std::string input;
    std::string expected;
};

// GoogleTest finds this overload by argument lookup and prints the name instead of the raw bytes
// of the case.
void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

// Sends the input through one field of a fresh icon and returns what was shown there. A tip is
// readable right after the add, so only titles and texts need a balloon. The result is a copy,
// made before the script and the icon are destroyed.
std::string ShownField(Field field, const std::string& input) {
    testsupport::ScopedScript scoped;
    CTrayIcon tray;
    tray.AddIcon(128, kIconId, nullptr, field == Field::Tip ? input.c_str() : kTip);
    if (field == Field::Tip) return tray.Icon().Tip();
    const char* title = field == Field::Title ? input.c_str() : "Zelvan";
    const char* text = field == Field::Text ? input.c_str() : "text";
    tray.ShowBalloon(kIconId, nullptr, title, text, 100, 1);
    const auto& shown = scoped.script.shown();
    // Differs from every expected text, so a missing balloon fails the comparison with a readable
    // reason and back() is not called on an empty list.
    if (shown.empty()) return "(no balloon)";
    return field == Field::Title ? shown.back().title : shown.back().text;
}

class TrayIconCut : public testing::TestWithParam<CutCase> {};

TEST_P(TrayIconCut, KeepsWholeCharactersWithinTheField) {
    const CutCase& c = GetParam();
    const std::string shown = ShownField(c.field, c.input);
    EXPECT_EQ(shown, c.expected);
    EXPECT_TRUE(IsWholeUtf8(shown));
}

// Must stay above the table: both are set up at run time in the order they are written, and the
// table's Repeat calls read this string.
const std::string kA = "あ";  // three bytes

// The tip and the title hold 63 bytes, the text 255. "t" plus 20 characters of three bytes makes
// 61, and one more would make 64, so the cut comes after the twentieth. In the text, "ab" plus 84
// characters makes 254, and the next would reach 257. Likewise 253 bytes plus a four-byte
// character make 257, so that character is dropped whole.
const CutCase kCutCases[] = {
    {"TipOf63BytesWhole", Field::Tip, std::string(63, 't'), std::string(63, 't')},
    {"TipOf64BytesCut", Field::Tip, std::string(64, 't'), std::string(63, 't')},
    {"TipCutBeforeASplitCharacter", Field::Tip, "t" + Repeat(kA, 30), "t" + Repeat(kA, 20)},
    {"TitleOf63BytesOfCharactersWhole", Field::Title, Repeat(kA, 21), Repeat(kA, 21)},
    {"TitleCutBeforeASplitCharacter", Field::Title, "ab" + Repeat(kA, 30), "ab" + Repeat(kA, 20)},
    {"TextOf255BytesWhole", Field::Text, std::string(255, 'x'), std::string(255, 'x')},
    {"TextOf300BytesCut", Field::Text, std::string(300, 'x'), std::string(255, 'x')},
    {"TextCutBeforeASplitCharacter", Field::Text, "ab" + Repeat(kA, 100), "ab" + Repeat(kA, 84)},
    {"TextCutBeforeAFourByteCharacter", Field::Text, std::string(253, 'x') + "𠀋",
     std::string(253, 'x')},
};

INSTANTIATE_TEST_SUITE_P(Fields, TrayIconCut, testing::ValuesIn(kCutCases),
                         [](const testing::TestParamInfo<CutCase>& info) {
                             // Used as part of the test's name, so the names in the table must be
                             // unique and hold only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
