#pragma once

#include <map>
#include <vector>

#include <QWidget>

#include "framework/dialogtemplate.h"

class CDialog;

// The top-level window of a CDialog, built from its template; turns Qt's
// events into the dialog's commands, notifications and window-state hooks.
class DialogWidget : public QWidget {
  public:
    DialogWidget(CDialog& owner, const DialogTemplate& dialogTemplate);
    ~DialogWidget() override;

    // The control of an id (the first one, for repeated ids); null when none.
    QWidget* Control(int id) const;
    void FocusFirstTabStop();

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

  private:
    void Place();
    void AddControl(const ControlTemplate& control);
    void Wire(const ControlTemplate& control, QWidget* widget);
    int EnterCommand() const;
    void ReportActivation();

    CDialog& m_owner;
    const DialogTemplate& m_template;
    std::map<int, QWidget*> m_controls;
    std::vector<QWidget*> m_created;   // one per template control, in its order
    std::vector<QWidget*> m_tabStops;  // in template order
    bool m_minimized = false;
    bool m_awaitingClick = false;  // activated without a button held: a click may follow
};
