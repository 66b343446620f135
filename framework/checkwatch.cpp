/*
 * Ties a callback to a list's item changes for as long as the watch lives.
 */
#include "framework/checkwatch.h"

#include <QObject>
#include <QTreeWidget>

#include "framework/listctrl.h"
#include "framework/widgetcast.h"

CheckWatch::CheckWatch(CListCtrl& list, std::function<void()> onChange)
    : m_context(std::make_unique<QObject>()) {
    auto* tree = WidgetAs<QTreeWidget>(list);
    if (tree == nullptr) return;
    // m_context is the receiver, so Qt drops the connection when it is destroyed.
    QObject::connect(tree, &QTreeWidget::itemChanged, m_context.get(),
                     [onChange = std::move(onChange)](QTreeWidgetItem*, int) { onChange(); });
}

// Defined here because deleting the QObject needs its full type, which the header only declares.
CheckWatch::~CheckWatch() = default;
