#pragma once

#include <memory>

#include "platform/devices/autoletters.h"
#include "platform/drivemap.h"

class CDialog;

// Delivers the platform's device-change codes to a dialog's OnDeviceChange
// from the Qt event loop, so that they are handled nested wherever the
// program drains its events.
class DeviceChangeSource {
  public:
    // Null when neither the drive map nor the block devices can be watched.
    static std::unique_ptr<DeviceChangeSource> Start(
        CDialog* dialog, const platform::DriveMap& map,
        std::unique_ptr<platform::AutoLetters> letters = nullptr);
    ~DeviceChangeSource();
    DeviceChangeSource(const DeviceChangeSource&) = delete;
    DeviceChangeSource& operator=(const DeviceChangeSource&) = delete;

    // Delivers nothing more; what is queued is dropped.
    void Stop();

  private:
    class Relay;
    explicit DeviceChangeSource(Relay* relay) : m_relay(relay) {}
    Relay* m_relay;  // goes later when a delivery is still on the stack
};
