/*
 * Acts as the Qt window behind a CDialog: it builds the child controls from the template, places
 * them in pixels and turns Qt events into Dispatch calls on its owner. Buttons, Enter, Escape and
 * the close box become commands with code 0, list boxes send commands with a nonzero code, and
 * tree rows send notify calls. Place matches m_created to the template's controls by index, so the
 * two must keep the same order. Activation is tracked both by the window's own events and by an
 * application-wide filter.
 */
#include "framework/dialogwidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTreeWidget>

#include "framework/controlfactory.h"
#include "framework/dialog.h"
#include "framework/dialogunits.h"
#include "framework/fontmetrics.h"
#include "framework/popupmenu.h"
#include "framework/rowkeys.h"
#include "framework/widgetcast.h"

namespace {

// These codes go in the high word of a list box command and keep it apart from a click, which is
// 0.
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;

Qt::WindowFlags FlagsFor(uint32_t styles) {
    // CustomizeWindowHint turns off the default title bar buttons, leaving those the styles ask
    // for.
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags |= (styles & kAppWindow) != 0 ? Qt::Window : Qt::Dialog;
    if ((styles & kSysMenu) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((styles & kMinimizeBox) != 0) flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

// Another dialog's window exists: this one must keep the user from it.
bool OtherDialogOpen(const QWidget* self) {
    // A hidden dialog counts too, as its widget exists until its DoModal tears it down; message
    // boxes and menus do not.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != self && dynamic_cast<DialogWidget*>(w) != nullptr) return true;
    }
    return false;
}

WPARAM MakeWParam(int id, int code) {
    // Id 5 with code 2 gives 0x00020005, which CDialog::OnCommand splits again.
    return (static_cast<WPARAM>(static_cast<uint16_t>(code)) << 16) | static_cast<uint16_t>(id);
}

}  // namespace

DialogWidget::DialogWidget(CDialog& owner, const DialogTemplate& dialogTemplate)
    : m_owner(owner), m_template(dialogTemplate) {
    setWindowFlags(FlagsFor(m_template.styles));
    // The first dialog has nothing of ours under it to guard, and being modal
    // would block its notification-area icon's clicks.
    setWindowModality(OtherDialogOpen(this) ? Qt::ApplicationModal : Qt::NonModal);
    setWindowTitle(QString::fromUtf8(m_template.caption ? m_template.caption : ""));
    // Must come before Place, which measures this font for its base units.
    setFont(TemplateFont(m_template.fontName, m_template.pointSize));
    for (const ControlTemplate& control : m_template.controls) AddControl(control);
    Place();
    // Installed on the application because a press on a child control goes to that child, not to
    // this window.
    qApp->installEventFilter(this);
}

DialogWidget::~DialogWidget() {
    qApp->removeEventFilter(this);
}

QWidget* DialogWidget::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void DialogWidget::Place() {
    const DialogBaseUnits units{AverageCharWidth(font()), MeasureFont(font()).tmHeight};
    setFixedSize(DialogUnitsToPixelsX(m_template.cx, units),
                 DialogUnitsToPixelsY(m_template.cy, units));
    if ((m_template.styles & kCentered) != 0 && screen() != nullptr) {
        // Subtracting the window's own centre yields its top left corner: a 400 pixel wide window
        // on an area 1000 wide starting at 0 gets x 300.
        move(screen()->availableGeometry().center() - rect().center());
    } else {
        move(DialogUnitsToPixelsX(m_template.x, units), DialogUnitsToPixelsY(m_template.y, units));
    }
    for (size_t i = 0; i < m_created.size(); ++i) {
        const ControlTemplate& c = m_template.controls[i];
        // An icon control takes the icon's size, as the system's does.
        const bool icon = c.kind == ControlKind::Icon;
        // Both edges are mapped, not the size: a control that ends on the
        // dialog's edge in units ends on it in pixels whatever the rounding.
        const int left = DialogUnitsToPixelsX(c.x, units);
        const int top = DialogUnitsToPixelsY(c.y, units);
        // With cx 7, x 5 and width 10 give edges 9 and 26, so 17 pixels; scaling the width by
        // itself would give 18.
        m_created[i]->setGeometry(left, top,
                                  icon ? 32 : DialogUnitsToPixelsX(c.x + c.cx, units) - left,
                                  icon ? 32 : DialogUnitsToPixelsY(c.y + c.cy, units) - top);
    }
}

void DialogWidget::AddControl(const ControlTemplate& control) {
    QWidget* widget = CreateControl(control, this);
    // Sent to the bottom of the stacking order so that it does not cover the controls it frames.
    if (control.kind == ControlKind::GroupBox) widget->lower();
    // For a repeated id emplace keeps the first widget, which is the one Control finds; m_created
    // still takes each one for Place.
    m_controls.emplace(control.id, widget);
    m_created.push_back(widget);
    if ((control.styles & kTabStop) != 0) m_tabStops.push_back(widget);
    Wire(control, widget);
}

void DialogWidget::Wire(const ControlTemplate& control, QWidget* widget) {
    const int id = control.id;
    CDialog* owner = &m_owner;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        connect(button, &QAbstractButton::clicked, this,
                [owner, id] { owner->DispatchCommand(MakeWParam(id, 0), 0); });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [owner, id, tree](QTreeWidgetItem* row) {
                    owner->DispatchNotify(id, NM_DBLCLK, tree->indexOfTopLevelItem(row));
                });
        new RowKeys(tree, [owner, id](int code, int row) { owner->DispatchNotify(id, code, row); });
        // The row under the pointer, or the current one where the menu was
        // asked for from the keyboard.
        connect(tree, &QWidget::customContextMenuRequested, this,
                [owner, id, tree](const QPoint& at) {
                    QTreeWidgetItem* row = tree->itemAt(at);
                    if (row == nullptr) row = tree->currentItem();
                    if (row == nullptr) return;
                    // Made current before the owner is told, so a handler that reads the current
                    // row sees the one reported.
                    tree->setCurrentItem(row);
                    owner->DispatchNotify(id, NM_RCLICK, tree->indexOfTopLevelItem(row));
                });
    } else if (auto* list = qobject_cast<QListWidget*>(widget);
               list && (control.styles & kNotify)) {
        connect(list, &QListWidget::itemSelectionChanged, this,
                [owner, id] { owner->DispatchCommand(MakeWParam(id, LBN_SELCHANGE), 0); });
        connect(list, &QListWidget::itemDoubleClicked, this,
                [owner, id] { owner->DispatchCommand(MakeWParam(id, LBN_DBLCLK), 0); });
    }
}

void DialogWidget::FocusFirstTabStop() {
    for (QWidget* w : m_tabStops) {
        // Tests isHidden, not isVisible: DoModal calls this before show(), when no child is
        // visible yet but explicitly hidden ones already say so.
        if (w->isEnabled() && !w->isHidden()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Enter sends the default push button's command, IDOK when there is none.
int DialogWidget::EnterCommand() const {
    for (const ControlTemplate& c : m_template.controls) {
        if (c.kind == ControlKind::DefPushButton) return c.id;
    }
    return IDOK;
}

void DialogWidget::keyPressEvent(QKeyEvent* e) {
    // The focused control sees a key first, so one that accepts Enter or Escape keeps it from
    // becoming a command.
    switch (e->key()) {
        case Qt::Key_Escape:
            m_owner.DispatchCommand(MakeWParam(IDCANCEL, 0), 0);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_owner.DispatchCommand(MakeWParam(EnterCommand(), 0), 0);
            break;
        default:
            QWidget::keyPressEvent(e);
            return;
    }
    e->accept();
}

void DialogWidget::closeEvent(QCloseEvent* e) {
    // The close box is the cancel command; the handler decides whether it ends.
    e->ignore();
    m_owner.DispatchCommand(MakeWParam(IDCANCEL, 0), 0);
}

void DialogWidget::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Other state changes, such as maximizing, arrive here too; the comparison lets through just a
    // real change of the minimized state.
    if (e->type() != QEvent::WindowStateChange || isMinimized() == m_minimized) return;
    m_minimized = isMinimized();
    m_owner.DispatchMinimizedChanged(m_minimized ? TRUE : FALSE);
}

void DialogWidget::ReportActivation() {
    // A button held down now means a click caused the activation. Otherwise eventFilter waits for
    // a late press, and the owner may hear WA_ACTIVE followed by WA_CLICKACTIVE.
    const bool click = QGuiApplication::mouseButtons() != Qt::NoButton;
    m_awaitingClick = !click;
    m_owner.DispatchActivate(click ? WA_CLICKACTIVE : WA_ACTIVE, isMinimized() ? TRUE : FALSE);
}

bool DialogWidget::event(QEvent* e) {
    // Like a first paint: after the show has finished, so the handler may hide again.
    if (e->type() == QEvent::Show) {
        QMetaObject::invokeMethod(
            this, [this] { m_owner.DispatchShown(); }, Qt::QueuedConnection);
    }
    if (e->type() == QEvent::WindowActivate) ReportActivation();
    if (e->type() == QEvent::WindowDeactivate) {
        // A press after this belongs to a later activation.
        m_awaitingClick = false;
        m_owner.DispatchActivate(WA_INACTIVE, isMinimized() ? TRUE : FALSE);
    }
    return QWidget::event(e);
}

// The window manager may activate the window before the press that caused it
// arrives; the first press after such an activation makes it a click activation.
bool DialogWidget::eventFilter(QObject* watched, QEvent* e) {
    // Sees the whole application's events, so the usual case leaves at once. The result is false
    // on each path: events are observed, not swallowed.
    if (!m_awaitingClick) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Qt also sends input to the QWindow, which is no QWidget and is passed over here, as are
    // other windows' widgets.
    if (w == nullptr || w->window() != this) return false;
    // Typing settles that the mouse did not activate the window; a later click is an ordinary one.
    if (e->type() == QEvent::KeyPress) m_awaitingClick = false;
    if (e->type() == QEvent::MouseButtonPress) {
        m_awaitingClick = false;
        m_owner.DispatchActivate(WA_CLICKACTIVE, isMinimized() ? TRUE : FALSE);
    }
    return false;
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* e) {
    const CMenu* system = m_owner.GetSystemMenu(FALSE);
    if (system->Entries().empty()) return;
    QMenu menu(this);
    FillQMenu(menu, *system);
    // exec returns null when the menu is dismissed; otherwise the action's data is read as the
    // command id.
    if (QAction* chosen = menu.exec(e->globalPos())) {
        m_owner.DispatchSysCommand(chosen->data().toUInt(), 0);
    }
}
