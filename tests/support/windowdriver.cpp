/*
 * Feeds synthetic Qt events to the widget behind a CWnd and reads back what it shows. Events go
 * through QApplication::sendEvent, which is synchronous, so handlers have finished when the input
 * functions return. Where the widget is missing or of the wrong kind, input functions do nothing
 * and queries return an empty or default value.
 */
#include "tests/support/windowdriver.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTreeWidget>

#include "framework/wnd.h"

namespace testsupport {

namespace {

int QtKey(Key key) {
    switch (key) {
        case Key::Escape:
            return Qt::Key_Escape;
        case Key::Enter:
            return Qt::Key_Return;
        case Key::Space:
            return Qt::Key_Space;
    }
    return 0;
}

void SendMouse(QWidget* target, QEvent::Type type, const QPoint& at) {
    // Qt reports the buttons still down after the event, so a release carries none while the press
    // and double click carry the left one.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

void PressKey(const CWnd& window, Key key) {
    QWidget* w = window.Widget();
    if (w == nullptr) return;
    // QWidget::focusWidget also answers for a window that is not active, so keys reach the right
    // control without a window manager activating anything.
    QWidget* target = w->focusWidget() != nullptr ? w->focusWidget() : w;
    QKeyEvent press(QEvent::KeyPress, QtKey(key), Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, QtKey(key), Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void ClickButton(const CWnd& button) {
    if (auto* b = qobject_cast<QAbstractButton*>(button.Widget())) b->click();
}

void CloseWindow(const CWnd& window) {
    if (window.Widget() != nullptr) window.Widget()->close();
}

void DoubleClickRow(const CWnd& list, int row) {
    auto* tree = qobject_cast<QTreeWidget*>(list.Widget());
    if (tree == nullptr || tree->topLevelItem(row) == nullptr) return;
    // visualItemRect answers in viewport coordinates, which is why the events go to the viewport
    // and not to the tree itself.
    const QPoint at = tree->visualItemRect(tree->topLevelItem(row)).center() + QPoint(20, 0);
    QWidget* viewport = tree->viewport();
    // Qt's own order for a double click. sendEvent does not turn two quick presses into one, so
    // the DblClick is sent explicitly. A handler that runs a modal dialog keeps this call from
    // returning until the dialog closes; whatever drives that dialog must be posted beforehand.
    SendMouse(viewport, QEvent::MouseButtonPress, at);
    SendMouse(viewport, QEvent::MouseButtonRelease, at);
    SendMouse(viewport, QEvent::MouseButtonDblClick, at);
    SendMouse(viewport, QEvent::MouseButtonRelease, at);
}

WidgetRect GeometryOf(const CWnd& window) {
    if (window.Widget() == nullptr) return {};
    const QWidget* w = window.Widget();
    const QRect r = w->geometry();
    // A window's position is that of its frame; its size that of its inside.
    const QPoint at = w->isWindow() ? w->frameGeometry().topLeft() : r.topLeft();
    return WidgetRect{at.x(), at.y(), r.width(), r.height()};
}

std::vector<WidgetRect> ControlRects(const CWnd& dialog) {
    std::vector<WidgetRect> rects;
    if (dialog.Widget() == nullptr) return rects;
    for (QObject* child : dialog.Widget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Child windows have screen positions, not positions in the dialog, so they are left out.
        // Hidden controls are still listed.
        if (w == nullptr || w->isWindow()) continue;
        const QRect r = w->geometry();
        rects.push_back(WidgetRect{r.x(), r.y(), r.width(), r.height()});
    }
    return rects;
}

std::string FontFamilyOf(const CWnd& window) {
    if (window.Widget() == nullptr) return {};
    // QFontInfo names the font actually matched on this system; QFont alone would give the one
    // requested.
    return QFontInfo(window.Widget()->font()).family().toStdString();
}

bool IsFocused(const CWnd& window) {
    QWidget* w = window.Widget();
    return w != nullptr && w->window()->focusWidget() == w;
}

ProgressLook LookOf(const CWnd& progressBar) {
    const auto* bar = qobject_cast<const QProgressBar*>(progressBar.Widget());
    if (bar == nullptr) return {};
    // Qt's rule: a bar whose range holds a single value is busy.
    if (bar->minimum() == bar->maximum()) return ProgressLook{true, 0};
    // Widened first, since a range from a large negative to a large positive value would overflow
    // int.
    const long long span = static_cast<long long>(bar->maximum()) - bar->minimum();
    // A reset bar holds a value below its minimum, which counts as empty. With range 0 to 200, a
    // value of 50 gives 50 * 100 / 200 = 25, and -1 gives 0.
    const long long done =
        std::max<long long>(0, static_cast<long long>(bar->value()) - bar->minimum());
    return ProgressLook{false, static_cast<int>(done * 100 / span)};
}

}  // namespace testsupport
