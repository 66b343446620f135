#include "platform/udisks/udisksopen.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/udisks/udisksbus.h"

namespace platform {

Result<UniqueFd, DeviceError> OpenThroughUdisks(const std::string& devicePath, bool write) {
    struct stat st {};
    if (stat(devicePath.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return DeviceError::Access;
    const std::string object = udisks::BlockObject(st.st_rdev);
    udisks::Bus bus = udisks::SystemBus();
    if (object.empty() || !bus) return DeviceError::Access;
    udisks::ErrorGuard error;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus.get(), udisks::kService, object.c_str(),
                                     "org.freedesktop.UDisks2.Block",
                                     write ? "OpenForRestore" : "OpenForBackup", &error.error,
                                     &reply, "a{sv}", 1, "auth.no_user_interaction", "b", 1);
    if (r < 0) return DeviceError::Access;
    udisks::Message owned(reply);
    int fd = -1;
    if (sd_bus_message_read(reply, "h", &fd) < 0 || fd < 0) return DeviceError::Access;
    // The message owns the descriptor it carried.
    UniqueFd own(fcntl(fd, F_DUPFD_CLOEXEC, 3));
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
    Result<UniqueFd, DeviceError> granted =
        OpenThroughUdisks(path, (flags & O_ACCMODE) != O_RDONLY);
    if (!granted) return err;
    return std::move(granted.value());
}

}  // namespace platform
