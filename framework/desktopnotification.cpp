#include "framework/desktopnotification.h"

#include <cstdlib>

#include "framework/notificationaction.h"

#ifdef ZLV_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#endif

#ifdef ZLV_HAVE_QTDBUS

namespace {

// Without a session bus address Qt would try to start one, which may block.
bool SessionBusConfigured() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr && *address != '\0';
}

constexpr const char* kService = "org.freedesktop.Notifications";

// A bus with nobody to show the notification would swallow it. Both questions
// go to the bus itself, which answers at once; the service is not waited for.
bool ServiceReachable(QDBusConnection& bus) {
    QDBusConnectionInterface* names = bus.interface();
    if (names == nullptr) return false;
    const QDBusReply<bool> registered = names->isServiceRegistered(QString::fromLatin1(kService));
    if (registered.isValid() && registered.value()) return true;
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(QString::fromLatin1(kService));
}

QStringList Actions(const NotificationAction* action) {
    if (action == nullptr) return {};
    return {QStringLiteral("default"), QString::fromUtf8("開く")};
}

// The id comes back in the reply, taken from the event loop when it arrives.
void SendOffering(QDBusConnection& bus, const QDBusMessage& call, NotificationAction& action) {
    if (action.BeginListening()) {
        bus.connect(kService, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                    "ActionInvoked", &action, SLOT(Invoked(uint, QString)));
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &action);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &action,
                     [&action](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<uint> reply = *finished;
                         if (reply.isValid()) action.Expect(reply.value());
                         finished->deleteLater();
                     });
}

}  // namespace

bool SendDesktopNotification(const std::string& title, const std::string& text, UINT timeoutMs,
                             NotificationAction* action) {
    if (!SessionBusConfigured()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !ServiceReachable(bus)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    call << QString("Zelvan") << 0u << QString() << QString::fromUtf8(title)
         << QString::fromUtf8(text) << Actions(action) << QVariantMap()
         << static_cast<int>(timeoutMs);
    if (action != nullptr) {
        SendOffering(bus, call, *action);
        return true;
    }
    // send() queues the call and returns: nothing waits for the reply.
    return bus.send(call);
}

#else

bool SendDesktopNotification(const std::string&, const std::string&, UINT, NotificationAction*) {
    return false;
}

#endif
