/*
 * Checks list box entries, their item data and their selection, on a sorted box and a plain one in
 * the same dialog. WithBoxes runs the dialog and hands both boxes to the test body, and Texts
 * reads a box back in display order. Entries are addressed by index, and an index is good only
 * until the next insertion or deletion moves the entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/listbox.h"
#include "tests/framework/dialoghost.h"

namespace {

// Box 1 sorts and allows several selected entries; box 2 has neither style and keeps the order it
// is given.
const DialogTemplate& Boxes() {
    static const DialogTemplate t{
        60,
        "boxes",
        0,
        0,
        200,
        120,
        "ＭＳ ゴシック",
        12,
        kCaption,
        {
            {1, ControlKind::ListBox, "", 0, 0, 90, 100, kSorted | kExtendedSel | kBorder},
            {2, ControlKind::ListBox, "", 100, 0, 90, 100, kBorder},
        }};
    return t;
}

// Runs body with the sorted list box (id 1) and the unsorted one (id 2).
void WithBoxes(const std::function<void(CListBox&, CListBox&)>& body) {
    RunHostDialog(Boxes(), [&](HostDialog& d) {
        // The casts rely on both ids being list boxes in the template above.
        body(*static_cast<CListBox*>(d.GetDlgItem(1)), *static_cast<CListBox*>(d.GetDlgItem(2)));
    });
}

std::vector<std::string> Texts(const CListBox& box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box.GetCount(); ++i) {
        std::string text;
        box.GetText(i, text);
        texts.push_back(text);
    }
    return texts;
}

// Entries of the sorted box stand in byte order of their UTF-8 text, each with
// the item data set on it, whatever order they came in.
TEST(ListBox, SortedEntriesKeepByteOrderAndTheirData) {
    // Includes a duplicate, an empty text, both cases of one letter and text beyond ASCII. Byte
    // order gives "", 1A2B-003C twice, B, C0A8-1234, ZZZZ, b, ä, カメラ, ｶﾒﾗ; a locale's order could
    // differ.
    const std::vector<std::string> input = {"C0A8-1234", "1A2B-003C", "ｶﾒﾗ", "カメラ", "b",
                                            "B",         "1A2B-003C", "",    "ZZZZ",   "ä"};
    WithBoxes([&](CListBox& sorted, CListBox&) {
        for (size_t i = 0; i < input.size(); ++i) {
            // Returns where the entry landed, which in a sorted box need not be the end; the data
            // below must go to that index.
            const int at = sorted.AddString(input[i]);
            ASSERT_GE(at, 0);
            std::string text;
            sorted.GetText(at, text);
            EXPECT_EQ(text, input[i]);
            // The offset of 1000 tells real data from an entry whose data is still zero.
            sorted.SetItemData(at, 1000 + i);
        }
        std::vector<std::string> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Texts(sorted), expected);
        for (int i = 0; i < sorted.GetCount(); ++i) {
            std::string text;
            sorted.GetText(i, text);
            // A value below 1000 wraps to a huge number, which the next check catches before it is
            // used as an index.
            const size_t origin = sorted.GetItemData(i) - 1000;
            ASSERT_LT(origin, input.size());
            // Compares texts and not positions, so the two equal entries may stand in either
            // order.
            EXPECT_EQ(input[origin], text) << "item data left its entry at " << i;
        }
    });
}

TEST(ListBox, UnsortedAppendsAndInsertsWhereAsked) {
    WithBoxes([](CListBox&, CListBox& plain) {
        EXPECT_EQ(plain.AddString("z"), 0);
        EXPECT_EQ(plain.AddString("a"), 1);
        EXPECT_EQ(plain.InsertString(1, "m"), 1);
        // Index -1 appends, here at 3 after z, m, a, whereas an index past the end such as 9 is
        // refused and adds nothing.
        EXPECT_EQ(plain.InsertString(-1, "end"), 3);
        EXPECT_EQ(plain.InsertString(9, "beyond"), -1);
        EXPECT_EQ(Texts(plain), (std::vector<std::string>{"z", "m", "a", "end"}));
        // Returns the number of entries left, 3, so the valid indexes are now 0 to 2 and deleting
        // 3 fails.
        EXPECT_EQ(plain.DeleteString(0), 3);
        EXPECT_EQ(plain.DeleteString(3), -1);
        // A preset value shows that GetText empties the string for a bad index and does not leave
        // it untouched.
        std::string text = "stale";
        plain.GetText(7, text);
        EXPECT_EQ(text, "");
        EXPECT_EQ(plain.SetItemData(7, 1), -1);
        plain.ResetContent();
        EXPECT_EQ(plain.GetCount(), 0);
    });
}

TEST(ListBox, ExtendedSelectionHoldsSeveralEntries) {
    WithBoxes([](CListBox& sorted, CListBox&) {
        for (const char* s : {"0001-0001", "0002-0002", "0003-0003", "0004-0004"}) {
            sorted.AddString(s);
        }
        sorted.SetSel(0);
        // Adds to the selection and keeps entry 0 selected.
        sorted.SetSel(2);
        EXPECT_EQ(sorted.GetSelCount(), 2);
        EXPECT_EQ(sorted.GetSel(0), 1);
        EXPECT_EQ(sorted.GetSel(1), 0);
        // A bad index gives -1, distinct from 0 for an entry that is not selected.
        EXPECT_EQ(sorted.GetSel(9), -1);
        // Index -1 addresses the whole box, here to clear the selection and then to select all
        // four entries.
        sorted.SetSel(-1, FALSE);
        EXPECT_EQ(sorted.GetSelCount(), 0);
        sorted.SetSel(-1, TRUE);
        EXPECT_EQ(sorted.GetSelCount(), 4);
    });
}

}  // namespace
