/*
 * Unmounts a block device's file systems through udisks2 and tells whether that service can be
 * reached. UnmountThroughUdisks goes through the devices MountedDevicesOf reports, one call each
 * over a single connection, and stops at the first refusal, so those already unmounted stay so. A
 * last look at the device's mount points catches what is still mounted.
 */
#include "platform/udisks/udisksunmount.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/devices/mountpoints.h"
#include "platform/udisks/udisksbus.h"

namespace platform {
namespace {

// Long enough for the desktop's polkit agent to ask for a password.
constexpr uint64_t kUnmountTimeoutUs = 120ull * 1000 * 1000;

// The bus daemon answers this itself, so asking does not start udisks2. A failed call counts as no
// owner.
bool NameHasOwner(sd_bus* bus) {
    udisks::ErrorGuard error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error.error, &reply, "s",
                           udisks::kService) < 0) {
        return false;
    }
    udisks::Message owned(reply);
    // sd-bus writes a D-Bus boolean as an int, so a C++ bool would be too small.
    int has = 0;
    return sd_bus_message_read(reply, "b", &has) >= 0 && has != 0;
}

// Covers a udisks2 that is not running yet but would be started by the first call to it.
bool IsActivatable(sd_bus* bus) {
    udisks::ErrorGuard error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListActivatableNames", &error.error, &reply,
                           "") < 0) {
        return false;
    }
    udisks::Message owned(reply);
    // The reply is one array of strings and has to be entered before its items can be read.
    if (sd_bus_message_enter_container(reply, 'a', "s") < 0) return false;
    const char* name = nullptr;
    // A read gives 0 at the end of the array and a negative value on failure; both end the search.
    // The name points into the reply, which owned keeps alive.
    while (sd_bus_message_read(reply, "s", &name) > 0) {
        if (std::strcmp(name, udisks::kService) == 0) return true;
    }
    return false;
}

// What a refused Unmount means here; nothing when the file system is gone already.
std::optional<DeviceError> UnmountError(const sd_bus_error& error) {
    const std::string name = error.name != nullptr ? error.name : "";
    if (name == "org.freedesktop.UDisks2.Error.NotMounted") return std::nullopt;
    // The prefix also matches longer names such as NotAuthorizedCanObtain and
    // NotAuthorizedDismissed.
    if (name.starts_with("org.freedesktop.UDisks2.Error.NotAuthorized") ||
        name == "org.freedesktop.DBus.Error.AccessDenied") {
        return DeviceError::Access;
    }
    // Whatever is left, a timeout included, counts as busy.
    return DeviceError::Busy;
}

// An empty result means success, a value is the reason for the refusal.
std::optional<DeviceError> UnmountOne(sd_bus* bus, uint64_t device) {
    const std::string object = udisks::BlockObject(device);
    if (object.empty()) return DeviceError::Gone;
    udisks::ErrorGuard error;
    if (!udisks::CallFilesystem(bus, object, "Unmount", kUnmountTimeoutUs, error.error)) {
        return UnmountError(error.error);
    }
    return std::nullopt;
}

}  // namespace

bool UdisksRuns() {
    udisks::Bus bus = udisks::SystemBus();
    return bus && (NameHasOwner(bus.get()) || IsActivatable(bus.get()));
}

Result<void, DeviceError> UnmountThroughUdisks(uint64_t device, bool interactive) {
    if (device == 0) return DeviceError::Invalid;
    udisks::Bus bus = udisks::SystemBus();
    if (!bus) return DeviceError::Access;
    // Set on the connection before any call is made, so that each Unmount message created on it
    // carries the flag.
    sd_bus_set_allow_interactive_authorization(bus.get(), interactive ? 1 : 0);
    for (uint64_t mounted : MountedDevicesOf(device)) {
        if (std::optional<DeviceError> refused = UnmountOne(bus.get(), mounted)) return *refused;
    }
    // A mount udisks2 does not manage stays where it is.
    if (!MountPointsOf(device).empty()) return DeviceError::Busy;
    return {};
}

}  // namespace platform
