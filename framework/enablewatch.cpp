/*
 * Watches a window's widget through a Qt event filter and calls back once it has become enabled.
 * The callback is posted to the event loop, so it runs after the enabling code has returned.
 */
#include "framework/enablewatch.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include "framework/wnd.h"

class EnableWatch::Filter : public QObject {
  public:
    Filter(QWidget* widget, std::function<void()> onEnabled)
        : m_widget(widget), m_onEnabled(std::move(onEnabled)) {
        m_widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Queued: the window is enabled from inside the work that is ending.
        if (watched == m_widget && event->type() == QEvent::EnabledChange &&
            m_widget->isEnabled()) {
            // The filter is the call's context object, so deleting it in the destructor also drops
            // a callback still queued.
            QMetaObject::invokeMethod(
                this, [this] { m_onEnabled(); }, Qt::QueuedConnection);
        }
        // The widget must still receive the event itself.
        return false;
    }

  private:
    QWidget* m_widget;
    std::function<void()> m_onEnabled;
};

EnableWatch::EnableWatch(CWnd& window, std::function<void()> onEnabled)
    : m_filter(window.Widget() != nullptr ? new Filter(window.Widget(), std::move(onEnabled))
                                          : nullptr) {}

EnableWatch::~EnableWatch() {
    delete m_filter;
}
