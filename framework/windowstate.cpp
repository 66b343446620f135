#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include "framework/wnd.h"

namespace {

// A modal dialog stays above the window it blocks and keeps the input, as an
// owned window does on Windows; without a window manager nothing else sees to it.
QWidget* FrontWindow(QWidget* w) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal != w && modal->isVisible() ? modal : w;
}

// The open modal windows go back above it, the one that has the input last (a
// box over a dialog over the main window is as deep as this program goes).
void RaiseModalsAbove(QWidget* w) {
    QWidget* front = FrontWindow(w);
    if (front == w) return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != w && top != front && top->isVisible() && top->isModal()) top->raise();
    }
    front->raise();
}

// The offscreen platform has no stacking order and complains at every raise.
void RaiseWindow(QWidget* w) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    w->raise();
    RaiseModalsAbove(w);
}

void ActivateWindow(QWidget* w) {
    FrontWindow(w)->activateWindow();
}

void ShowMinimizedWithoutActivating(QWidget* w) {
    const bool had = w->testAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->showMinimized();
    w->setAttribute(Qt::WA_ShowWithoutActivating, had);
}

void ShowTopLevel(QWidget* w, int command) {
    switch (command) {
        case SW_HIDE:
            w->hide();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            // A hidden window is only marked minimized: mapping it iconified
            // would have the window system report the state late, after the
            // show that follows, and that would hide the window again.
            if (w->isVisible()) {
                w->showMinimized();
            } else {
                w->setWindowState(w->windowState() | Qt::WindowMinimized);
            }
            break;
        case SW_SHOWMINNOACTIVE:
            ShowMinimizedWithoutActivating(w);
            break;
        case SW_SHOW:
            w->show();
            break;
        default:  // SW_SHOWNORMAL, SW_RESTORE
            w->showNormal();
            RaiseWindow(w);
            ActivateWindow(w);
            break;
    }
}

}  // namespace

BOOL CWnd::ShowWindow(int command) {
    if (m_widget == nullptr) return FALSE;
    const BOOL wasVisible = m_widget->isVisible();
    if (m_widget->isWindow()) {
        ShowTopLevel(m_widget, command);
    } else {
        m_widget->setVisible(command != SW_HIDE);
    }
    return wasVisible;
}

BOOL CWnd::IsIconic() const {
    return m_widget != nullptr && m_widget->isMinimized();
}

BOOL CWnd::IsWindowVisible() const {
    return m_widget != nullptr && m_widget->isVisible();
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (m_widget == nullptr) return FALSE;
    if ((flags & SWP_NOMOVE) == 0) m_widget->move(x, y);
    if ((flags & SWP_NOSIZE) == 0) m_widget->resize(cx, cy);
    if ((flags & SWP_SHOWWINDOW) != 0 && !m_widget->isVisible()) m_widget->show();
    // Top-most and at once not top-most means: to the front, without staying there.
    // A minimized window stays so, where the window manager would restore it
    // on its activation.
    if ((insertAfter == &wndTopMost || insertAfter == &wndNoTopMost) && !m_widget->isMinimized()) {
        RaiseWindow(m_widget);
        ActivateWindow(m_widget);
    }
    return TRUE;
}

void CWnd::SetActiveWindow() {
    if (m_widget != nullptr) m_widget->window()->activateWindow();
}
