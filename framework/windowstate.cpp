#include <QGuiApplication>
#include <QWidget>

#include "framework/wnd.h"

namespace {

// The offscreen platform has no stacking order and complains at every raise.
void RaiseWindow(QWidget* w) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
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
            w->showMinimized();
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
            w->activateWindow();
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
        m_widget->activateWindow();
    }
    return TRUE;
}

void CWnd::SetActiveWindow() {
    if (m_widget != nullptr) m_widget->window()->activateWindow();
}
