#include "framework/desktopnotification.h"

#include <cstdlib>

#ifdef ZLV_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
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

}  // namespace

bool SendDesktopNotification(const std::string& title, const std::string& text, UINT timeoutMs) {
    if (!SessionBusConfigured()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !ServiceReachable(bus)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    call << QString("Zelvan") << 0u << QString() << QString::fromUtf8(title)
         << QString::fromUtf8(text) << QStringList() << QVariantMap()
         << static_cast<int>(timeoutMs);
    // send() queues the call and returns: nothing waits for the reply.
    return bus.send(call);
}

#else

bool SendDesktopNotification(const std::string&, const std::string&, UINT) {
    return false;
}

#endif
