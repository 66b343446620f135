/*
 * Forwards text, enabled state, icon and font queries of a window to the Qt widget that Attach
 * stored. While there is no widget, the setters do nothing and the getters give an empty, FALSE or
 * null result. Text passes through two helpers that choose the Qt property by the widget's class,
 * and a new text on a widget marked kReportsStatus goes on to the current responder.
 */
#include "framework/wnd.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

#include "framework/fontmetrics.h"
#include "framework/iconcache.h"
#include "framework/responder.h"
#include "framework/widgetcast.h"

// Neither ever gets a widget: SetWindowPos only compares their addresses.
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

namespace {

// The window test comes first, so a top-level widget changes its title whatever its class. A child
// of a class not listed stays as it is.
void SetWidgetText(QWidget* w, const QString& text) {
    if (w->isWindow()) {
        w->setWindowTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
        // Long work runs without an event loop; paint now so the change is seen.
        if (label->isVisible()) label->repaint();
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(text);
    }
}

// Tests in the order of SetWidgetText, so a text is read from the property it was written to.
QString WidgetText(const QWidget* w) {
    if (w->isWindow()) return w->windowTitle();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* line = qobject_cast<const QLineEdit*>(w)) return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return plain->toPlainText();
    if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
    return {};
}

}  // namespace

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
    if (m_widget == nullptr || metrics == nullptr) return FALSE;
    *metrics = MeasureFont(m_widget->font());
    return TRUE;
}

void CWnd::Attach(QWidget* widget, int id) {
    m_widget = widget;
    m_id = id;
}

void CWnd::SetWindowText(const std::string& text) {
    ShowText(text);
    ReportText(text);
}

void CWnd::ShowText(const std::string& text) {
    if (m_widget != nullptr) SetWidgetText(m_widget, ToQt(text));
}

// An unset property converts to false, so unmarked widgets stay silent. The responder gets the
// caller's text, not one read back from the widget.
void CWnd::ReportText(const std::string& text) {
    if (m_widget != nullptr && m_widget->property(kReportsStatus).toBool()) {
        CurrentResponder().StatusChanged(text);
    }
}

void CWnd::GetWindowText(std::string& text) const {
    text = GetWindowText();
}

std::string CWnd::GetWindowText() const {
    return m_widget == nullptr ? std::string() : FromQt(WidgetText(m_widget));
}

// The result is the earlier state, not success: TRUE when the widget was disabled. Qt also counts
// a widget as disabled while its parent is.
BOOL CWnd::EnableWindow(BOOL enable) {
    if (m_widget == nullptr) return FALSE;
    const BOOL wasDisabled = !m_widget->isEnabled();
    m_widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_widget != nullptr && m_widget->isEnabled();
}

int CWnd::GetDlgCtrlID() const {
    return m_id;
}

std::unique_ptr<CDC> CWnd::GetDC() const {
    if (m_widget == nullptr) return nullptr;
    return std::make_unique<CDC>(m_widget);
}

void CWnd::SetIcon(int iconResource, BOOL) {
    // Called on a control, this sets the icon of the top-level window around it.
    if (m_widget != nullptr) m_widget->window()->setWindowIcon(IconById(iconResource));
}
