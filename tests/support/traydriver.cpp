/*
 * Plays the desktop's part by emitting the tray icon's signal and sending events straight to the
 * window's widget. Sent events are handled before the call returns, whereas work that a handler
 * posts waits for SettleEvents or another event loop. An icon without a tray object or a window
 * without a widget makes the call do nothing.
 */
#include "tests/support/traydriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

#include "framework/notifyicon.h"
#include "framework/wnd.h"

namespace testsupport {

namespace {

QSystemTrayIcon::ActivationReason ReasonOf(IconEvent event) {
    switch (event) {
        case IconEvent::Trigger:
            return QSystemTrayIcon::Trigger;
        case IconEvent::DoubleClick:
            return QSystemTrayIcon::DoubleClick;
        case IconEvent::Context:
            return QSystemTrayIcon::Context;
        case IconEvent::MiddleClick:
            return QSystemTrayIcon::MiddleClick;
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return QSystemTrayIcon::Unknown;
}

// Activation as the window system reports it; a window already active is left first.
void Activate(QWidget* w) {
    if (w->isActiveWindow()) {
        QEvent leave(QEvent::WindowDeactivate);
        QApplication::sendEvent(w, &leave);
    }
    QEvent enter(QEvent::WindowActivate);
    QApplication::sendEvent(w, &enter);
}

}  // namespace

void SettleEvents() {
    // Timers and window-system events can lead to new posts, so one pass may not be enough. The
    // number of rounds is fixed because a repeating timer could keep a loop that waits for silence
    // going forever.
    for (int round = 0; round < 5; ++round) {
        QApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents);
    }
}

void SendIconEvent(const NotifyIcon& icon, IconEvent event) {
    if (QSystemTrayIcon* tray = icon.Tray()) emit tray->activated(ReasonOf(event));
}

void ClickIcon(const NotifyIcon& icon) {
    SendIconEvent(icon, IconEvent::Trigger);
}

void DoubleClickIcon(const NotifyIcon& icon) {
    SendIconEvent(icon, IconEvent::Trigger);
    SendIconEvent(icon, IconEvent::DoubleClick);
}

void MinimizeByTitleBar(const CWnd& window) {
    QWidget* w = window.Widget();
    // Adding the flag keeps a maximized or full-screen state, so the window can return to it when
    // restored.
    if (w != nullptr) w->setWindowState(w->windowState() | Qt::WindowMinimized);
}

void ActivateByClick(const CWnd& window) {
    QWidget* w = window.Widget();
    if (w == nullptr) return;
    Activate(w);
    // The press that brought the activation arrives after it.
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // The fifth argument lists the buttons held after the event: the left one for the press, none
    // for the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void ActivateByKeyboard(const CWnd& window) {
    QWidget* w = window.Widget();
    if (w == nullptr) return;
    Activate(w);
    // Shift alone types no text and presses no button, unlike Enter or Space, which could set off
    // the focused control.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace testsupport
