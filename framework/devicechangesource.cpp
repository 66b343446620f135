/*
 * Turns activity on a device watch's descriptors into device-change calls on a dialog. A Relay
 * owns the watch and its socket notifiers; an activation drains the watch into a queue, then hands
 * the codes on one at a time. A handler may run an event loop of its own or destroy the source, so
 * a depth counter decides whether the relay is deleted at once or later from the event loop.
 */
#include "framework/devicechangesource.h"

#include <deque>
#include <vector>

#include <QObject>
#include <QSocketNotifier>

#include "framework/dialog.h"
#include "platform/devices/devicewatch.h"

class DeviceChangeSource::Relay : public QObject {
  public:
    Relay(CDialog* dialog, std::unique_ptr<platform::DeviceWatch> watch)
        : m_dialog(dialog), m_watch(std::move(watch)) {
        for (int fd : m_watch->Descriptors()) {
            auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this] { Deliver(); });
            m_notifiers.push_back(notifier);
        }
    }

    void Stop() {
        for (QSocketNotifier* notifier : m_notifiers) {
            notifier->setEnabled(false);
            // Not deleted directly, as one of them may be emitting the signal that led here.
            notifier->deleteLater();
        }
        m_notifiers.clear();
        m_watch.reset();
        m_queue.clear();
        // Ends a Deliver loop still on the stack, which tests this pointer before it takes another
        // code.
        m_dialog = nullptr;
    }

    bool Delivering() const { return m_depth > 0; }

  private:
    // One queue for every level, so that codes keep their order when a
    // delivery runs nested inside another.
    void Deliver() {
        if (m_watch) {
            for (uint32_t code : m_watch->TakeEvents()) m_queue.push_back(code);
        }
        ++m_depth;
        while (m_dialog != nullptr && !m_queue.empty()) {
            const uint32_t code = m_queue.front();
            // Removed before the dispatch, so a nested Deliver goes on with the next code instead
            // of repeating this one.
            m_queue.pop_front();
            // A dialog whose window has gone (DoModal returned) hears nothing.
            if (m_dialog->HasWindow()) m_dialog->DispatchDeviceChange(code, 0);
        }
        --m_depth;
    }

    CDialog* m_dialog;
    std::unique_ptr<platform::DeviceWatch> m_watch;
    std::vector<QSocketNotifier*> m_notifiers;
    std::deque<uint32_t> m_queue;
    int m_depth = 0;
};

std::unique_ptr<DeviceChangeSource> DeviceChangeSource::Start(
    CDialog* dialog, const platform::DriveMap& map,
    std::unique_ptr<platform::AutoLetters> letters) {
    std::unique_ptr<platform::DeviceWatch> watch =
        platform::DeviceWatch::Start(map, std::move(letters));
    if (!watch) return nullptr;
    return std::unique_ptr<DeviceChangeSource>(
        new DeviceChangeSource(new Relay(dialog, std::move(watch))));
}

DeviceChangeSource::~DeviceChangeSource() {
    m_relay->Stop();
    if (m_relay->Delivering()) {
        m_relay->deleteLater();
    } else {
        delete m_relay;
    }
}

void DeviceChangeSource::Stop() {
    m_relay->Stop();
}
