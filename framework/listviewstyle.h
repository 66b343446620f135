#pragma once

#include <QTreeWidget>

#include "framework/widgetcast.h"

// Properties the template gives a list view, and the column bookkeeping the
// tree widget does not do by itself.
constexpr const char* kColumnCount = "zlvColumns";

bool IsSortedListView(const QTreeWidget* tree);
Qt::Alignment ColumnAlignment(int format);
// Moves the texts and widths of columns at..count-1 one column to the right.
void ShiftColumnsRight(QTreeWidget* tree, int at, int count);
// Sets up a tree widget as a report-view list.
void SetUpReportView(QTreeWidget* tree, bool sorted);
