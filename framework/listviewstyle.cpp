/*
 * Gives a plain QTreeWidget the look and behaviour of a flat report list and keeps its state in
 * dynamic properties on the widget itself. SetUpReportView writes those properties and starts with
 * no columns; IsSortedListView reads the sorted mark back.
 */
#include "framework/listviewstyle.h"

#include <QHeaderView>

bool IsSortedListView(const QTreeWidget* tree) {
    return tree->property(kSortedList).toBool();
}

Qt::Alignment ColumnAlignment(int format) {
    // Only the low two bits choose: 1 is right, 2 centred, 0 and 3 left, so a format of 0x4001 is
    // still right-aligned.
    switch (format & 3) {
        case 1:
            return Qt::AlignRight;
        case 2:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

void ShiftColumnsRight(QTreeWidget* tree, int at, int count) {
    auto shift = [at, count](QTreeWidgetItem* row) {
        // Runs from the right so that no text is overwritten before it is copied. With at 1 and
        // count 3, column 3 takes 2, 2 takes 1, and 1 is blanked.
        for (int c = count; c > at; --c) row->setText(c, row->text(c - 1));
        if (at < count) row->setText(at, QString());
    };
    shift(tree->headerItem());
    for (int i = 0; i < tree->topLevelItemCount(); ++i) shift(tree->topLevelItem(i));
    QHeaderView* header = tree->header();
    for (int c = count; c > at; --c) header->resizeSection(c, header->sectionSize(c - 1));
}

void SetUpReportView(QTreeWidget* tree, bool sorted) {
    tree->setProperty(kSortedList, sorted);
    tree->setProperty(kColumnCount, 0);
    tree->setColumnCount(0);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSortingEnabled(false);
    tree->setIndentation(0);
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}
