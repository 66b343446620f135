/*
 * Waits on the program's instance door without blocking: a socket notifier wakes the event loop,
 * and the knock becomes a call of onKnock.
 */
#include "framework/secondstart.h"

#include <QObject>
#include <QSocketNotifier>

#include "platform/session/instancedoor.h"

class SecondStartWatch::Relay : public QObject {
  public:
    Relay(const std::string& directory, std::function<void()> onKnock)
        : m_onKnock(std::move(onKnock)) {
        auto door = platform::InstanceDoor::Open(directory);
        // Without a door no notifier is made and the object stays idle.
        if (!door) return;
        m_door = std::move(*door);
        auto* notifier = new QSocketNotifier(m_door->readFd(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            // A wake-up calls onKnock at most once, and only if TakeKnocks reports a knock.
            if (m_door->TakeKnocks()) m_onKnock();
        });
    }

  private:
    std::function<void()> m_onKnock;
    std::unique_ptr<platform::InstanceDoor> m_door;
};

SecondStartWatch::SecondStartWatch(const std::string& directory, std::function<void()> onKnock)
    : m_relay(std::make_unique<Relay>(directory, std::move(onKnock))) {}

SecondStartWatch::~SecondStartWatch() = default;
