/*
 * Filters the notification service's action signals down to the notice last named through Expect,
 * and hands out two flags that change as they are read.
 */
#include "framework/notificationaction.h"

#include <utility>

NotificationAction::NotificationAction(std::function<void()> invoked, QObject* parent)
    : QObject(parent), m_invoked(std::move(invoked)) {}

bool NotificationAction::TakeNextOffers() {
    // Reading clears the flag, so one SetNextOffers(true) covers a single balloon.
    return std::exchange(m_nextOffers, false);
}

bool NotificationAction::BeginListening() {
    return !std::exchange(m_listening, true);
}

void NotificationAction::Expect(uint id) {
    m_id = id;
    m_haveId = true;
}

// The service tells every client of every notice's actions: only ours counts.
void NotificationAction::Invoked(uint id, const QString& action) {
    if (!m_haveId || id != m_id || action != QLatin1String("default")) return;
    if (m_invoked) m_invoked();
}
