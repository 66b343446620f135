/*
 * Puts an icon with tooltip, menu and balloons on the desktop's tray through Qt. Add creates the
 * tray icon, and the other modifying calls work only between Add and Remove. Clicks travel from
 * Qt's activated signal through MouseMessage to the callback. ShowBalloon goes to the current
 * responder, which may come back through the installed presenter to ShowOnDesktop. Menu entries
 * are rebuilt whenever the menu opens, and a choice is passed on from the event loop.
 */
#include "framework/notifyicon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QStyle>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTimer>

#include "framework/desktopnotification.h"
#include "framework/headlessresponder.h"
#include "framework/iconcache.h"
#include "framework/menu.h"
#include "framework/responder.h"
#include "framework/widgetcast.h"

// Shared by Qt's handlers, which hold a raw pointer to it. It lives on the heap behind
// NotifyIcon's unique_ptr, and those handlers are bound to the tray or the menu it owns.
struct NotifyIcon::State {
    std::shared_ptr<QSystemTrayIcon> tray;  // the presenter holds it weakly
    std::function<void(UINT)> callback;
    QElapsedTimer sinceTrigger;  // the last left press, to tell a double click's second press
    std::unique_ptr<QMenu> menu;
    std::function<void(CMenu&)> fillMenu;
    std::function<void(UINT)> chooseEntry;
};

namespace {

QIcon IconFor(int iconResource) {
    QIcon icon = IconById(iconResource);
    // A null icon falls back to the style's drive icon, so that the tray has something to show.
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon);
    return icon;
}

// Qt reports a double click as Trigger then DoubleClick; Windows as one press
// then a double-click message. Only a DoubleClick without its Trigger is a press.
UINT DoubleClickMessage(const QElapsedTimer& sinceTrigger) {
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // With an interval of 400 ms, a DoubleClick 150 ms after its Trigger is a double click; one
    // 900 ms after, or with no Trigger yet, counts as a first press.
    if (sinceTrigger.isValid() && sinceTrigger.elapsed() <= interval) return WM_LBUTTONDBLCLK;
    return WM_LBUTTONDOWN;
}

UINT MouseMessage(QSystemTrayIcon::ActivationReason reason, QElapsedTimer& sinceTrigger) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            sinceTrigger.start();
            return WM_LBUTTONDOWN;
        case QSystemTrayIcon::DoubleClick:
            return DoubleClickMessage(sinceTrigger);
        case QSystemTrayIcon::Context:
            return WM_RBUTTONDOWN;
        case QSystemTrayIcon::MiddleClick:
            return WM_MBUTTONDOWN;
        default:
            return 0;
    }
}

// The tray's own balloon when it is on a tray, else the desktop's notification;
// with neither, a line on standard error as headless, so that nothing vanishes.
void ShowOnDesktop(QSystemTrayIcon& tray, const std::string& title, const std::string& text,
                   UINT timeoutMs, DWORD infoFlags) {
    if (QSystemTrayIcon::isSystemTrayAvailable() && tray.isVisible()) {
        // Only the exact value 1 brings the information icon; other flags show none.
        const auto icon = infoFlags == 1 ? QSystemTrayIcon::Information : QSystemTrayIcon::NoIcon;
        tray.showMessage(ToQt(title), ToQt(text), icon, static_cast<int>(timeoutMs));
    } else if (!SendDesktopNotification(title, text, timeoutMs)) {
        WriteErrorLine(BalloonLine(title, text));
    }
}

// Balloons of the default responder, while a display is there, come here; a
// presenter outliving its icon shows nothing.
void InstallPresenter(const std::shared_ptr<QSystemTrayIcon>& tray) {
    // Weak, because the presenter sits in process-wide state and a shared pointer there would keep
    // the tray icon alive after Remove.
    std::weak_ptr<QSystemTrayIcon> weak = tray;
    SetBalloonPresenter(
        [weak](const std::string& title, const std::string& text, UINT timeoutMs, DWORD infoFlags) {
            if (const auto icon = weak.lock()) {
                ShowOnDesktop(*icon, title, text, timeoutMs, infoFlags);
            }
        });
}

void FillMenu(NotifyIcon::State& state) {
    // Cleared first even without a fill function, so a menu opened after Remove holds no old
    // entries.
    state.menu->clear();
    if (!state.fillMenu) return;
    CMenu entries;
    state.fillMenu(entries);
    for (const CMenu::Entry& entry : entries.Entries()) {
        if (entry.separator) {
            state.menu->addSeparator();
            continue;
        }
        QAction* action = state.menu->addAction(ToQt(entry.text));
        action->setData(entry.id);
        action->setEnabled(!entry.grayed);
    }
}

// A choice may open a dialog or end the program: it runs once the menu has closed.
std::unique_ptr<QMenu> MakeMenu(NotifyIcon::State& state) {
    auto menu = std::make_unique<QMenu>();
    NotifyIcon::State* s = &state;
    QObject::connect(menu.get(), &QMenu::aboutToShow, menu.get(), [s] { FillMenu(*s); });
    QObject::connect(menu.get(), &QMenu::triggered, menu.get(), [s](QAction* action) {
        const UINT id = action->data().toUInt();
        // The id is copied out because clear() may delete the action before the timer fires. With
        // the menu as context the call is dropped if the menu has gone, and with it the State that
        // s points to.
        QTimer::singleShot(0, s->menu.get(), [s, id] {
            if (s->chooseEntry) s->chooseEntry(id);
        });
    });
    return menu;
}

}  // namespace

bool HasNotificationArea() {
    return IsHeadless() || QSystemTrayIcon::isSystemTrayAvailable();
}

NotifyIcon::NotifyIcon() : m_state(std::make_unique<State>()) {}

NotifyIcon::~NotifyIcon() = default;

BOOL NotifyIcon::Add(int iconResource, const std::string& tip) {
    if (m_state->tray != nullptr) return FALSE;
    m_state->tray = std::make_shared<QSystemTrayIcon>(IconFor(iconResource));
    m_state->tray->setToolTip(ToQt(tip));
    State* state = m_state.get();
    QObject::connect(state->tray.get(), &QSystemTrayIcon::activated, state->tray.get(),
                     [state](QSystemTrayIcon::ActivationReason reason) {
                         const UINT message = MouseMessage(reason, state->sinceTrigger);
                         if (message != 0 && state->callback) state->callback(message);
                     });
    // Headless the icon still exists, so tip, callback and menu can be set, but it is not shown
    // and no presenter is installed.
    if (!IsHeadless()) {
        m_state->tray->show();
        InstallPresenter(m_state->tray);
    }
    return TRUE;
}

BOOL NotifyIcon::SetTip(const std::string& tip) {
    if (m_state->tray == nullptr) return FALSE;
    m_state->tray->setToolTip(ToQt(tip));
    return TRUE;
}

BOOL NotifyIcon::SetCallback(std::function<void(UINT)> callback) {
    if (m_state->tray == nullptr) return FALSE;
    m_state->callback = std::move(callback);
    return TRUE;
}

BOOL NotifyIcon::ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                             DWORD infoFlags) {
    if (m_state->tray == nullptr) return FALSE;
    // TRUE means only that the icon is there; whether the balloon was seen is not reported.
    CurrentResponder().ShowBalloon(title, text, timeoutMs, infoFlags);
    return TRUE;
}

BOOL NotifyIcon::SetBalloonClick(std::function<void()> clicked) {
    if (m_state->tray == nullptr) return FALSE;
    // The connection belongs to this tray object: after Remove and a new Add the click has to be
    // set again.
    QObject::connect(m_state->tray.get(), &QSystemTrayIcon::messageClicked, m_state->tray.get(),
                     [clicked = std::move(clicked)] {
                         if (clicked) clicked();
                     });
    return TRUE;
}

BOOL NotifyIcon::SetMenu(std::function<void(CMenu&)> fill, std::function<void(UINT)> choose) {
    if (m_state->tray == nullptr) return FALSE;
    // Made once and kept. Its handlers read fillMenu and chooseEntry from the State when they run,
    // so a later SetMenu only replaces the two functions.
    if (m_state->menu == nullptr) m_state->menu = MakeMenu(*m_state);
    m_state->fillMenu = std::move(fill);
    m_state->chooseEntry = std::move(choose);
    m_state->tray->setContextMenu(m_state->menu.get());
    return TRUE;
}

// The menu outlives the icon: a choice may be what removes the icon.
BOOL NotifyIcon::Remove() {
    if (m_state->tray == nullptr) return FALSE;
    m_state->tray->hide();
    // Drops the owning pointer, after which the presenter's weak one finds nothing.
    m_state->tray.reset();
    // The functions go too, so a later Add starts without them.
    m_state->callback = nullptr;
    m_state->fillMenu = nullptr;
    m_state->chooseEntry = nullptr;
    return TRUE;
}

bool NotifyIcon::IsAdded() const {
    return m_state->tray != nullptr;
}

std::string NotifyIcon::Tip() const {
    return m_state->tray == nullptr ? std::string() : FromQt(m_state->tray->toolTip());
}

QSystemTrayIcon* NotifyIcon::Tray() const {
    return m_state->tray.get();
}

QMenu* NotifyIcon::Menu() const {
    return m_state->menu.get();
}
