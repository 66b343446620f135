#include "framework/desktopnotification.h"

#include <cstdlib>

#ifdef ZLV_HAVE_QTDBUS
#include <QDBusConnection>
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

}  // namespace

bool SendDesktopNotification(const std::string& title, const std::string& text, UINT timeoutMs) {
    if (!SessionBusConfigured()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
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
