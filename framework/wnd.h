#pragma once

#include <memory>
#include <string>

#include "common/wintypes.h"

class QWidget;

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
};

// A device context of a window, with the font such a context starts with.
class CDC {
  public:
    explicit CDC(QWidget* widget) : m_widget(widget) {}
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

  private:
    QWidget* m_widget;
};

// A window: a dialog or one of its controls. Controls are bound to the widgets
// of their dialog by id (DDX_Control) and do not own them.
class CWnd {
  public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // No window yet (before creation or binding), like a null m_hWnd.
    bool HasWindow() const { return m_widget != nullptr; }

    void SetWindowText(const std::string& text);
    void GetWindowText(std::string& text) const;
    std::string GetWindowText() const;
    BOOL EnableWindow(BOOL enable);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsIconic() const;
    BOOL IsWindowVisible() const;
    // insertAfter: &CWnd::wndTopMost or &CWnd::wndNoTopMost.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void SetActiveWindow();
    int GetDlgCtrlID() const;
    // Null when the window does not exist yet.
    std::unique_ptr<CDC> GetDC() const;
    // An icon registered with RegisterIconResource; big and small are one icon here.
    void SetIcon(int iconResource, BOOL big);

    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // Framework side: the widget behind the window.
    QWidget* Widget() const { return m_widget; }
    void Attach(QWidget* widget, int id);

  protected:
    // The two halves of SetWindowText: the widget shows the text, and the
    // responder is told of it when the widget reports its status.
    void ShowText(const std::string& text);
    void ReportText(const std::string& text);

    QWidget* m_widget = nullptr;
    int m_id = 0;
};
