/*
 * Watches a tree widget's key presses and reports those that act on the current row as
 * notification codes. The filter installs itself on the tree and is its child, so it ends with the
 * tree.
 */
#include "framework/rowkeys.h"

#include <QKeyEvent>
#include <QTreeWidget>

#include "common/wintypes.h"

namespace {

// The notification a key stands for, 0 for any other key.
int CodeOf(const QKeyEvent& key) {
    // The keypad's Enter carries KeypadModifier, which would otherwise fail the test for no
    // modifiers.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && modifiers == 0) {
        return NM_RETURN;
    }
    if ((key.key() == Qt::Key_Menu && modifiers == 0) ||
        (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        return NM_RCLICK;
    }
    return 0;
}

}  // namespace

RowKeys::RowKeys(QTreeWidget* tree, std::function<void(int code, int row)> pressed)
    : QObject(tree), m_tree(tree), m_pressed(std::move(pressed)) {
    tree->installEventFilter(this);
}

bool RowKeys::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_tree || e->type() != QEvent::KeyPress) return false;
    const int code = CodeOf(*static_cast<QKeyEvent*>(e));
    const int row = m_tree->indexOfTopLevelItem(m_tree->currentItem());
    // With no current row indexOfTopLevelItem gives -1, and the key goes on to the tree as usual.
    if (code == 0 || row < 0) return false;
    m_pressed(code, row);
    return true;
}
