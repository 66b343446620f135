#include "platform/udisks/udisksmount.h"

#include <string>
#include <tuple>
#include <vector>

#include "platform/devices/mountpoints.h"
#include "platform/udisks/udisksbus.h"
#include "platform/udisks/udisksunmount.h"

namespace platform {
namespace {

// udisks2 probes and mounts within this; nobody is asked meanwhile.
constexpr uint64_t kMountTimeoutUs = 30ull * 1000 * 1000;

DeviceError MountError(const sd_bus_error& error) {
    const std::string name = error.name != nullptr ? error.name : "";
    if (name.starts_with("org.freedesktop.UDisks2.Error.NotAuthorized") ||
        name == "org.freedesktop.DBus.Error.AccessDenied") {
        return DeviceError::Access;
    }
    return DeviceError::Busy;
}

}  // namespace

Result<std::unique_ptr<UdisksMount>, DeviceError> UdisksMount::Ensure(uint64_t device) {
    if (device == 0) return DeviceError::Invalid;
    if (std::vector<std::string> points = MountPointsOf(device); !points.empty()) {
        return std::unique_ptr<UdisksMount>(new UdisksMount(device, points.front(), false));
    }
    const std::string object = udisks::BlockObject(device);
    if (object.empty()) return DeviceError::Gone;
    udisks::Bus bus = udisks::SystemBus();
    if (!bus) return DeviceError::Access;
    // A headless run has no agent to ask: without the session's yes it is refused.
    sd_bus_set_allow_interactive_authorization(bus.get(), 0);
    // No "ro": a move deletes through this mount.
    udisks::ErrorGuard error;
    udisks::Message reply =
        udisks::CallFilesystem(bus.get(), object, "Mount", kMountTimeoutUs, error.error);
    if (!reply) return MountError(error.error);
    const char* point = nullptr;
    if (sd_bus_message_read(reply.get(), "s", &point) < 0 || point == nullptr) {
        return DeviceError::Busy;
    }
    return std::unique_ptr<UdisksMount>(new UdisksMount(device, point, true));
}

// A failed unmount leaves the card where udisks2 put it, as the desktop would.
UdisksMount::~UdisksMount() {
    if (m_ours) std::ignore = UnmountThroughUdisks(m_device, false);
}

}  // namespace platform
