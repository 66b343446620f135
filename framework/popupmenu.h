#pragma once

#include <QPoint>

class CMenu;
class QMenu;
class QWidget;

// The entries of `menu` as actions of `qmenu`, each carrying its id.
void FillQMenu(QMenu& qmenu, const CMenu& menu);

// Where a context menu of `widget` opens: the pointer on it, else its current row.
QPoint ContextMenuPoint(const QWidget& widget);
