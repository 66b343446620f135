/*
 * Opens a device node itself and, when the rights are missing on a block device, gets a descriptor
 * from udisks2. OpenDeviceNode tries open(2) first and then tells OpenThroughUdisks only whether
 * writing is wanted. That builds the object path from the node's name, calls the matching method
 * and duplicates the descriptor out of the reply.
 */
#include "platform/udisksopen.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>

namespace platform {
namespace {

// udisks2 names a block device's object after its kernel name, with every
// byte other than a letter or digit written as _xx.
std::string ObjectPath(const std::string& devicePath) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    std::string name = devicePath.substr(devicePath.rfind('/') + 1);
    std::string path = "/org/freedesktop/UDisks2/block_devices/";
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            path += static_cast<char>(c);
        } else {
            // Room for '_', two hex digits and the terminator: '-' becomes "_2d".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", c);
            path += escaped;
        }
    }
    return path;
}

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageDeleter {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};

}  // namespace

Result<UniqueFd, DeviceError> OpenThroughUdisks(const std::string& devicePath, bool write) {
    sd_bus* raw = nullptr;
    if (sd_bus_open_system(&raw) < 0) return DeviceError::Access;
    std::unique_ptr<sd_bus, BusDeleter> bus(raw);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // The dictionary has one entry, a boolean passed as an int, which tells udisks2 not to let
    // polkit ask anybody.
    const int r = sd_bus_call_method(
        bus.get(), "org.freedesktop.UDisks2", ObjectPath(devicePath).c_str(),
        "org.freedesktop.UDisks2.Block", write ? "OpenForRestore" : "OpenForBackup", &error, &reply,
        "a{sv}", 1, "auth.no_user_interaction", "b", 1);
    // Freed before r is looked at, so success and failure share one release.
    sd_bus_error_free(&error);
    if (r < 0) return DeviceError::Access;
    std::unique_ptr<sd_bus_message, MessageDeleter> owned(reply);
    int fd = -1;
    if (sd_bus_message_read(reply, "h", &fd) < 0 || fd < 0) return DeviceError::Access;
    // The message owns the descriptor it carried.
    UniqueFd own(fcntl(fd, F_DUPFD_CLOEXEC, 3));
    // Checked before anything else can change errno.
    if (!own.valid()) return DeviceErrorFromErrno(errno);
    return own;
}

Result<UniqueFd, int> OpenDeviceNode(const std::string& path, int flags) {
    UniqueFd fd(open(path.c_str(), flags));
    if (fd.valid()) return fd;
    const int err = errno;
    struct stat st {};
    if ((err != EACCES && err != EPERM) || stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        return err;
    }
    // O_WRONLY and O_RDWR both count as writing; the other flags are not passed on.
    Result<UniqueFd, DeviceError> granted =
        OpenThroughUdisks(path, (flags & O_ACCMODE) != O_RDONLY);
    // The caller gets the error of the first open, not that of udisks2.
    if (!granted) return err;
    return std::move(granted.value());
}

}  // namespace platform
