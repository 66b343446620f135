/*
 * Implements a report-style list on a QTreeWidget whose top-level items are the rows. The extended
 * style and the column count live in dynamic properties of the widget, while each row keeps its
 * caller data and state bits in roles of column 0. Methods look up the widget or row on each call,
 * and a missing one gives a failure, zero or empty result. Selection and check marks are kept by
 * Qt's own items, so changes made by the user are seen by the getters.
 */
#include "framework/listctrl.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "framework/listviewstyle.h"
#include "framework/widgetcast.h"

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kStateRole = Qt::UserRole + 1;
constexpr const char* kExStyle = "zlvExStyle";

QTreeWidgetItem* Row(const CListCtrl& list, int item) {
    auto* tree = WidgetAs<QTreeWidget>(list);
    // topLevelItem returns null for an index out of range, negative ones included, so a null check
    // covers both a bad row and a missing widget.
    return tree != nullptr ? tree->topLevelItem(item) : nullptr;
}

bool HasCheckBoxes(const QTreeWidget* tree) {
    return (tree->property(kExStyle).toUInt() & LVS_EX_CHECKBOXES) != 0;
}

// Where a new row goes: its index, or after the last row whose label is not
// greater (byte order of the text) when the list sorts ascending.
int InsertPosition(const QTreeWidget* tree, int item, const std::string& label) {
    const int count = tree->topLevelItemCount();
    // In an unsorted list of three rows, item 1 gives 1, while -1 or 7 gives 3. A sorted list
    // ignores the requested index.
    if (!IsSortedListView(tree)) return item < 0 || item > count ? count : item;
    int at = 0;
    while (at < count && FromQt(tree->topLevelItem(at)->text(0)) <= label) ++at;
    // Rows with an equal label stay ahead of the new one.
    return at;
}

void ShowDropHighlight(QTreeWidgetItem* row, bool on) {
    // An empty brush removes the row's own background, so the normal one shows again.
    const QBrush brush = on ? row->treeWidget()->palette().highlight() : QBrush();
    for (int c = 0; c < row->treeWidget()->columnCount(); ++c) row->setBackground(c, brush);
}

}  // namespace

DWORD CListCtrl::SetExtendedStyle(DWORD styles) {
    auto* tree = WidgetAs<QTreeWidget>(*this);
    if (tree == nullptr) return 0;
    const DWORD old = tree->property(kExStyle).toUInt();
    tree->setProperty(kExStyle, static_cast<uint>(styles));
    const bool boxes = (styles & LVS_EX_CHECKBOXES) != 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = tree->topLevelItem(i);
        // Only rows without check data are initialised, so setting the style again keeps existing
        // check marks.
        if (boxes && row->data(0, Qt::CheckStateRole).isNull()) {
            row->setCheckState(0, Qt::Unchecked);
        }
        // Qt draws a box wherever check data exists, so the data itself is removed. The marks go
        // with it: turning boxes on again starts with every row unchecked.
        if (!boxes) row->setData(0, Qt::CheckStateRole, QVariant());
    }
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const {
    const auto* tree = WidgetAs<QTreeWidget>(*this);
    return tree != nullptr ? tree->property(kExStyle).toUInt() : 0;
}

int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width) {
    auto* tree = WidgetAs<QTreeWidget>(*this);
    if (tree == nullptr || column < 0) return -1;
    // The count comes from the property, not from the tree, because a QTreeWidget has one column
    // by default even before any is inserted here.
    const int count = GetColumnCount();
    // A position past the end appends: column 5 in a list of two becomes 2.
    const int at = column > count ? count : column;
    // The tree must have the extra column before the existing ones are shifted into it, and the
    // shift must come before the new heading is written at the freed position.
    tree->setColumnCount(count + 1);
    ShiftColumnsRight(tree, at, count);
    QTreeWidgetItem* header = tree->headerItem();
    header->setText(at, ToQt(heading));
    header->setTextAlignment(at, ColumnAlignment(format) | Qt::AlignVCenter);
    tree->header()->resizeSection(at, width);
    // The property is updated last; GetColumnCount and the range checks of the other methods rely
    // on it.
    tree->setProperty(kColumnCount, count + 1);
    return at;
}

int CListCtrl::GetColumnWidth(int column) const {
    const auto* tree = WidgetAs<QTreeWidget>(*this);
    if (tree == nullptr || column < 0 || column >= GetColumnCount()) return 0;
    return tree->header()->sectionSize(column);
}

std::string CListCtrl::GetColumnHeading(int column) const {
    const auto* tree = WidgetAs<QTreeWidget>(*this);
    if (tree == nullptr || column < 0 || column >= GetColumnCount()) return {};
    return FromQt(tree->headerItem()->text(column));
}

int CListCtrl::GetColumnCount() const {
    const auto* tree = WidgetAs<QTreeWidget>(*this);
    return tree != nullptr ? tree->property(kColumnCount).toInt() : 0;
}

int CListCtrl::InsertItem(int item, const std::string& label) {
    auto* tree = WidgetAs<QTreeWidget>(*this);
    if (tree == nullptr) return -1;
    auto* row = new QTreeWidgetItem;
    row->setText(0, ToQt(label));
    // Setting the flags explicitly leaves out the drag and drop flags that a new item has by
    // default. The checkable flag alone shows no box; that takes check data.
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setData(0, kDataRole, QVariant::fromValue<qulonglong>(0));
    row->setData(0, kStateRole, 0u);
    if (HasCheckBoxes(tree)) row->setCheckState(0, Qt::Unchecked);
    const int at = InsertPosition(tree, item, label);
    // The tree takes ownership of the row. The returned index may differ from the requested one,
    // so callers should use it for later calls on this row.
    tree->insertTopLevelItem(at, row);
    return at;
}

int CListCtrl::GetItemCount() const {
    const auto* tree = WidgetAs<QTreeWidget>(*this);
    return tree != nullptr ? tree->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
    QTreeWidgetItem* row = Row(*this, item);
    if (row == nullptr || subItem < 0 || subItem >= GetColumnCount()) return FALSE;
    row->setText(subItem, ToQt(text));
    return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
    const QTreeWidgetItem* row = Row(*this, item);
    if (row == nullptr || subItem < 0) return {};
    return FromQt(row->text(subItem));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    QTreeWidgetItem* row = Row(*this, item);
    if (row == nullptr) return FALSE;
    row->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    const QTreeWidgetItem* row = Row(*this, item);
    return row != nullptr ? static_cast<DWORD_PTR>(row->data(0, kDataRole).toULongLong()) : 0;
}

BOOL CListCtrl::GetCheck(int item) const {
    const QTreeWidgetItem* row = Row(*this, item);
    // A row without check data reads as unchecked.
    return row != nullptr && row->checkState(0) == Qt::Checked ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
    QTreeWidgetItem* row = Row(*this, item);
    if (row == nullptr) return FALSE;
    row->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    if (item == -1) {  // every row
        BOOL all = TRUE;
        // The &= does not short-circuit, so a failing row does not stop the others from being set.
        // An empty list returns TRUE.
        for (int i = 0; i < GetItemCount(); ++i) all &= SetItemState(i, state, mask);
        return all;
    }
    QTreeWidgetItem* row = Row(*this, item);
    if (row == nullptr) return FALSE;
    if ((mask & LVIS_SELECTED) != 0) row->setSelected((state & LVIS_SELECTED) != 0);
    if ((mask & LVIS_DROPHILITED) != 0) ShowDropHighlight(row, (state & LVIS_DROPHILITED) != 0);
    // Bits outside the mask keep their value: stored 5 with mask 4 and state 0 becomes 1. The
    // selected and drop-highlight bits are stored too, besides being applied to the row above.
    const UINT kept = row->data(0, kStateRole).toUInt() & ~mask;
    row->setData(0, kStateRole, kept | (state & mask));
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    const QTreeWidgetItem* row = Row(*this, item);
    if (row == nullptr) return 0;
    // The stored selected bit may be out of date, since the user can change the selection without
    // SetItemState. It is cleared and taken from the row instead.
    UINT state = row->data(0, kStateRole).toUInt() & ~LVIS_SELECTED;
    if (row->isSelected()) state |= LVIS_SELECTED;
    return state & mask;
}
