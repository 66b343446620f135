/*
 * Builds a QMenu from a CMenu's entries, runs it as a context menu and returns the picked id.
 * TrackPopupMenu blocks in exec until the menu closes; the menu lives on its stack.
 */
#include "framework/popupmenu.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QMenu>

#include "framework/menu.h"
#include "framework/widgetcast.h"
#include "framework/wnd.h"

void FillQMenu(QMenu& qmenu, const CMenu& menu) {
    for (const CMenu::Entry& entry : menu.Entries()) {
        if (entry.separator) {
            qmenu.addSeparator();
            continue;
        }
        QAction* action = qmenu.addAction(ToQt(entry.text));
        action->setData(entry.id);
        action->setEnabled(!entry.grayed);
    }
}

QPoint ContextMenuPoint(const QWidget& widget) {
    const QPoint pointer = QCursor::pos();
    const auto* view = qobject_cast<const QAbstractItemView*>(&widget);
    if (view == nullptr || !view->currentIndex().isValid()) return pointer;
    const QRect row = view->visualRect(view->currentIndex());
    const QWidget* viewport = view->viewport();
    // Both sides are in viewport coordinates, so a pointer over the header counts as outside and
    // the row's centre is used.
    if (viewport->rect().contains(viewport->mapFromGlobal(pointer))) return pointer;
    return viewport->mapToGlobal(row.center());
}

UINT TrackPopupMenu(const CMenu& menu, const CWnd& anchor) {
    QWidget* widget = anchor.Widget();
    if (widget == nullptr) return 0;
    QMenu qmenu(widget);
    FillQMenu(qmenu, menu);
    const QAction* chosen = qmenu.exec(ContextMenuPoint(*widget));
    // A chosen entry whose own id is 0 reads as nothing chosen.
    return chosen != nullptr ? chosen->data().toUInt() : 0;
}
