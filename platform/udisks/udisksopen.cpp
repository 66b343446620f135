/*
 * Opens a device node directly first and, when the rights are missing on a block device, asks
 * udisks2 for a descriptor instead. OpenDeviceNode falls back to OpenThroughUdisks, which finds
 * the device's bus object and leaves the request to CallOpen. The newer and the older bus method
 * both end in TakeDescriptor. Whether polkit may ask somebody is decided once per request from the
 * environment.
 */
#include "platform/udisks/udisksopen.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/udisks/udisksbus.h"

namespace platform {
namespace {

constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
// Long enough for a person to type a password into the agent's question.
constexpr uint64_t kAskingTimeoutUs = 300ULL * 1000 * 1000;

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Somebody may answer polkit's agent: a display, and not the offscreen platform.
bool PersonAtDesktop() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool offscreen = platform != nullptr && std::string(platform) == "offscreen";
    return (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY")) && !offscreen;
}

// The descriptor a reply carried, ours to keep.
Result<UniqueFd, DeviceError> TakeDescriptor(sd_bus_message* reply) {
    // The message closes the descriptor it carried when it is freed, so the caller gets a
    // duplicate. The 3 keeps that duplicate clear of the standard streams 0 to 2.
    udisks::Message owned(reply);
    int fd = -1;
    if (sd_bus_message_read(reply, "h", &fd) < 0 || fd < 0) return DeviceError::Access;
    UniqueFd own(fcntl(fd, F_DUPFD_CLOEXEC, 3));
    if (!own.valid()) return DeviceErrorFromErrno(errno);
    return own;
}

Result<UniqueFd, DeviceError> CallOpen(sd_bus* bus, const std::string& object, int flags) {
    const bool write = (flags & O_ACCMODE) != O_RDONLY;
    const int noAsking = PersonAtDesktop() ? 0 : 1;
    // A timeout of 0 means sd-bus's default, enough when nobody has to type.
    const uint64_t timeout = noAsking ? 0 : kAskingTimeoutUs;
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, udisks::kService, object.c_str(), kBlock,
                                       "OpenDevice") < 0) {
        return DeviceError::Access;
    }
    const udisks::Message call(raw);
    sd_bus_message_set_allow_interactive_authorization(raw, noAsking == 0);
    // Two options follow the access mode. "flags" passes on only the O_EXCL bit, since "r" or "rw"
    // already states the access: O_RDWR | O_EXCL gives "rw" and O_EXCL, a plain O_RDONLY gives "r"
    // and 0.
    if (sd_bus_message_append(raw, "sa{sv}", write ? "rw" : "r", 2, "flags", "i", flags & O_EXCL,
                              "auth.no_user_interaction", "b", noAsking) < 0) {
        return DeviceError::Access;
    }
    udisks::ErrorGuard error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call(bus, raw, timeout, &error.error, &reply) >= 0) return TakeDescriptor(reply);
    // An udisks2 before OpenDevice: reading still goes through the older call.
    if (write || !sd_bus_error_has_name(&error.error, SD_BUS_ERROR_UNKNOWN_METHOD)) {
        return DeviceError::Access;
    }
    // The first guard still holds the unknown-method error, and sd-bus wants an unset one to fill
    // in.
    udisks::ErrorGuard older;
    if (sd_bus_call_method(bus, udisks::kService, object.c_str(), kBlock, "OpenForBackup",
                           &older.error, &reply, "a{sv}", 1, "auth.no_user_interaction", "b",
                           noAsking) < 0) {
        return DeviceError::Access;
    }
    return TakeDescriptor(reply);
}

}  // namespace

Result<UniqueFd, DeviceError> OpenThroughUdisks(const std::string& devicePath, int flags) {
    struct stat st {};
    // stat follows links, so a link to a device node works too. The number needed is st_rdev, the
    // device the node stands for, not st_dev, the file system the node lies on.
    if (stat(devicePath.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return DeviceError::Access;
    const std::string object = udisks::BlockObject(st.st_rdev);
    udisks::Bus bus = udisks::SystemBus();
    if (object.empty() || !bus) return DeviceError::Access;
    return CallOpen(bus.get(), object, flags);
}

Result<UniqueFd, int> OpenDeviceNode(const std::string& path, int flags) {
    UniqueFd fd(open(path.c_str(), flags));
    if (fd.valid()) return fd;
    // Saved before stat and the bus calls can overwrite errno; it is also what the caller gets
    // when udisks2 refuses.
    const int err = errno;
    struct stat st {};
    // Image files, missing nodes and errors such as EBUSY keep open's own answer, as udisks2 is
    // asked only about rights on a block device.
    if ((err != EACCES && err != EPERM) || stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        return err;
    }
    Result<UniqueFd, DeviceError> granted = OpenThroughUdisks(path, flags);
    if (!granted) return err;
    return std::move(granted.value());
}

}  // namespace platform
