#pragma once

#include <functional>

#include <QObject>

class QTreeWidget;

// The keys of a list's current row: Enter, and the menu key (or Shift+F10)
// for the row's context menu. `pressed` gets NM_RETURN or NM_RCLICK and the
// row; the key goes no further (Enter is not the dialog's default button
// then). Owned by the list.
class RowKeys : public QObject {
  public:
    RowKeys(QTreeWidget* tree, std::function<void(int code, int row)> pressed);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QTreeWidget* m_tree;
    std::function<void(int code, int row)> m_pressed;
};
