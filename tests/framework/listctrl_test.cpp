/*
 * Checks the report-style list control: columns, cell texts, check marks, item data, state bits,
 * row order and the double-click notification. WithLists runs a dialog holding a sorted and a
 * plain list and passes both to the test body. Columns are inserted before rows, since a cell text
 * can be set only where its column exists. The double-click test builds its HostDialog itself,
 * because it reads the recorded notifications after the dialog has ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "framework/listctrl.h"
#include "tests/framework/dialoghost.h"
#include "tests/support/windowdriver.h"

namespace {

// The lists differ in sorting: 1001 places rows by label, 1002 by the index asked for. Their ids
// also appear in the tests and in the recorded notifications.
const DialogTemplate& Lists() {
    static const DialogTemplate t{
        70,
        "lists",
        0,
        0,
        300,
        200,
        "ＭＳ ゴシック",
        12,
        kCaption,
        {
            {1001, ControlKind::ListView, "", 0, 0, 300, 90, kReportView | kSorted | kTabStop},
            {1002, ControlKind::ListView, "", 0, 100, 300, 90, kReportView},
        }};
    return t;
}

void WithLists(const std::function<void(HostDialog&, CListCtrl&, CListCtrl&)>& body,
               HostDialog** out = nullptr) {
    RunHostDialog(Lists(), [&](HostDialog& d) {
        if (out != nullptr) *out = &d;
        // The casts rely on both ids being list views in the template above.
        body(d, *static_cast<CListCtrl*>(d.GetDlgItem(1001)),
             *static_cast<CListCtrl*>(d.GetDlgItem(1002)));
    });
}

TEST(ListCtrl, ColumnsHaveTheirHeadingsAndPixelWidths) {
    WithLists([](HostDialog&, CListCtrl& list, CListCtrl&) {
        EXPECT_EQ(list.InsertColumn(0, "Drv", LVCFMT_LEFT, 56), 0);
        EXPECT_EQ(list.InsertColumn(1, "Name", LVCFMT_LEFT, 248), 1);
        EXPECT_EQ(list.InsertColumn(5, "Last", LVCFMT_LEFT, 3), 2);  // past the end: appended
        // Inserting in the middle moves Name from 1 to 2 and Last from 2 to 3, and the widths must
        // move along with the headings.
        EXPECT_EQ(list.InsertColumn(1, "Mid", LVCFMT_LEFT, 40), 1);
        EXPECT_EQ(list.GetColumnCount(), 4);
        EXPECT_EQ(list.GetColumnHeading(0), "Drv");
        EXPECT_EQ(list.GetColumnHeading(1), "Mid");
        EXPECT_EQ(list.GetColumnHeading(2), "Name");
        EXPECT_EQ(list.GetColumnHeading(3), "Last");
        EXPECT_EQ(list.GetColumnWidth(0), 56);
        EXPECT_EQ(list.GetColumnWidth(1), 40);
        // A width of 3 pixels is kept as given and not raised to some minimum.
        EXPECT_EQ(list.GetColumnWidth(3), 3);
        // A column that does not exist has width 0.
        EXPECT_EQ(list.GetColumnWidth(9), 0);
    });
}

TEST(ListCtrl, RowsCarryTextCheckDataAndState) {
    WithLists([](HostDialog&, CListCtrl& list, CListCtrl&) {
        // The style with check boxes is set before rows are added and their check marks used.
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
        EXPECT_EQ(list.GetExtendedStyle(), LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
        for (int c = 0; c < 3; ++c) list.InsertColumn(c, "c", LVCFMT_LEFT, 50);
        EXPECT_EQ(list.InsertItem(0, "-A-"), 0);
        EXPECT_EQ(list.InsertItem(1, "-B-"), 1);
        EXPECT_TRUE(list.SetItemText(1, 2, "ラベル"));
        // Columns 0 to 2 exist, so 3 is refused, and a missing row is refused in the same way;
        // neither is created on demand.
        EXPECT_FALSE(list.SetItemText(1, 3, "no such column"));
        EXPECT_FALSE(list.SetItemText(5, 1, "no such row"));
        EXPECT_EQ(list.GetItemText(1, 2), "ラベル");
        EXPECT_EQ(list.GetItemText(1, 0), "-B-");
        list.SetItemData(1, 25);
        EXPECT_EQ(list.GetItemData(1), 25u);
        EXPECT_FALSE(list.GetCheck(0));
        list.SetCheck(0);
        EXPECT_TRUE(list.GetCheck(0));
        EXPECT_FALSE(list.GetCheck(1));
        // The second argument holds the new bits and the third says which bits may change.
        list.SetItemState(1, LVIS_SELECTED | LVIS_DROPHILITED, LVIS_SELECTED | LVIS_DROPHILITED);
        EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED | LVIS_DROPHILITED),
                  LVIS_SELECTED | LVIS_DROPHILITED);
        // Clears the drop highlight alone: the selected bit is outside the mask and must survive.
        list.SetItemState(1, 0, LVIS_DROPHILITED);
        EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED | LVIS_DROPHILITED), LVIS_SELECTED);
        // Row -1 applies the change to the rows of the list as a whole, which is seen here on row
        // 1.
        list.SetItemState(-1, 0, LVIS_SELECTED);
        EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), 0u);
    });
}

TEST(ListCtrl, SortedListPlacesRowsByLabelAndPlainListByIndex) {
    WithLists([](HostDialog&, CListCtrl& sorted, CListCtrl& plain) {
        sorted.InsertColumn(0, "c", LVCFMT_LEFT, 50);
        plain.InsertColumn(0, "c", LVCFMT_LEFT, 50);
        EXPECT_EQ(sorted.InsertItem(0, "-C-"), 0);
        // The sorted list ignores the index: -A- is asked for at 1 but lands at 0, and then -B- is
        // asked for at 0 but lands at 1. Callers must use the returned index for later calls on
        // the row.
        EXPECT_EQ(sorted.InsertItem(1, "-A-"), 0);
        EXPECT_EQ(sorted.InsertItem(0, "-B-"), 1);
        EXPECT_EQ(sorted.GetItemText(2, 0), "-C-");
        EXPECT_EQ(plain.InsertItem(0, "-C-"), 0);
        EXPECT_EQ(plain.InsertItem(0, "-A-"), 0);
        // The plain list holds -A-, -C- by now, so index 7 is past the end and the row is appended
        // at 2.
        EXPECT_EQ(plain.InsertItem(7, "-B-"), 2);
        EXPECT_EQ(plain.GetItemText(1, 0), "-C-");
    });
}

TEST(ListCtrl, DoubleClickOnARowNotifiesItsIndex) {
    HostDialog dialog(Lists(), [](HostDialog& d) {
        auto& list = *static_cast<CListCtrl*>(d.GetDlgItem(1001));
        list.InsertColumn(0, "c", LVCFMT_LEFT, 80);
        // The index 9 does not matter in the sorted list; the labels alone put -C- at row 2.
        for (const char* label : {"-A-", "-B-", "-C-"}) list.InsertItem(9, label);
        testsupport::DoubleClickRow(list, 2);
    });
    dialog.DoModal();
    // One double click must give exactly one notification, and the check also guards the access to
    // the first element.
    ASSERT_EQ(dialog.notifies.size(), 1u);
    // The order is control id, notification code, row index.
    EXPECT_EQ(dialog.notifies[0], std::make_tuple(1001, NM_DBLCLK, 2));
}

}  // namespace
