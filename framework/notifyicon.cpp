#include "framework/notifyicon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleHints>
#include <QSystemTrayIcon>

#include "framework/desktopnotification.h"
#include "framework/iconcache.h"
#include "framework/responder.h"
#include "framework/widgetcast.h"

struct NotifyIcon::State {
    std::shared_ptr<QSystemTrayIcon> tray;  // the presenter holds it weakly
    std::function<void(UINT)> callback;
    QElapsedTimer sinceTrigger;  // the last left press, to tell a double click's second press
};

namespace {

QIcon IconFor(int iconResource) {
    QIcon icon = IconById(iconResource);
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon);
    return icon;
}

// Qt reports a double click as Trigger then DoubleClick; Windows as one press
// then a double-click message. Only a DoubleClick without its Trigger is a press.
UINT DoubleClickMessage(const QElapsedTimer& sinceTrigger) {
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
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

// The tray's own balloon when it is on a tray, else the desktop's notification.
void ShowOnDesktop(QSystemTrayIcon& tray, const std::string& title, const std::string& text,
                   UINT timeoutMs, DWORD infoFlags) {
    if (QSystemTrayIcon::isSystemTrayAvailable() && tray.isVisible()) {
        const auto icon = infoFlags == 1 ? QSystemTrayIcon::Information : QSystemTrayIcon::NoIcon;
        tray.showMessage(ToQt(title), ToQt(text), icon, static_cast<int>(timeoutMs));
    } else {
        SendDesktopNotification(title, text, timeoutMs);
    }
}

// Balloons of the default responder, while a display is there, come here; a
// presenter outliving its icon shows nothing.
void InstallPresenter(const std::shared_ptr<QSystemTrayIcon>& tray) {
    std::weak_ptr<QSystemTrayIcon> weak = tray;
    SetBalloonPresenter(
        [weak](const std::string& title, const std::string& text, UINT timeoutMs, DWORD infoFlags) {
            if (const auto icon = weak.lock()) {
                ShowOnDesktop(*icon, title, text, timeoutMs, infoFlags);
            }
        });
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
    CurrentResponder().ShowBalloon(title, text, timeoutMs, infoFlags);
    return TRUE;
}

BOOL NotifyIcon::Remove() {
    if (m_state->tray == nullptr) return FALSE;
    m_state->tray->hide();
    m_state->tray.reset();
    m_state->callback = nullptr;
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
