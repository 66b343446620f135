#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The desktop notification's default action ("open"): the notice that offers
// it is remembered by the id the service answered with, and the user's choice
// of that action on it reaches `invoked`. Lives as a child of the tray icon.
class NotificationAction : public QObject {
    Q_OBJECT

  public:
    NotificationAction(std::function<void()> invoked, QObject* parent);

    // Whether the balloon about to be shown is one whose click opens something.
    void SetNextOffers(bool offers) { m_nextOffers = offers; }
    bool TakeNextOffers();

    // True the first time: the caller then connects the service's signal.
    bool BeginListening();
    // The id of the latest notice that offers the action; older ones are stale.
    void Expect(uint id);

  public Q_SLOTS:
    void Invoked(uint id, const QString& action);

  private:
    std::function<void()> m_invoked;
    bool m_nextOffers = false;
    bool m_listening = false;
    bool m_haveId = false;
    uint m_id = 0;
};
