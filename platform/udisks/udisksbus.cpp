/*
 * Shared steps for talking to udisks2: opening a bus connection, turning a device number into an
 * object path and calling a method of the Filesystem interface. Callers get the connection and the
 * path first and pass both to the call. Errors come back in the caller's sd_bus_error, which the
 * caller frees.
 */
#include "platform/udisks/udisksbus.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/drivemap.h"

namespace platform::udisks {

Bus SystemBus() {
    sd_bus* raw = nullptr;
    if (sd_bus_open_system(&raw) < 0) return nullptr;
    return Bus(raw);
}

// udisks2 writes every byte of the kernel name other than a letter or digit
// as _xx; sysfs has the kernel name, whatever link the drive map followed.
std::string BlockObject(uint64_t device) {
    std::unique_ptr<char, decltype(&free)> real(
        realpath(DriveMap::SysfsBlockPath(device).c_str(), nullptr), &free);
    if (!real) return "";
    const std::string sysfs = real.get();
    std::string path = "/org/freedesktop/UDisks2/block_devices/";
    // The last part of the resolved path is the kernel name: "dm-0" becomes "dm_2d0", since '-' is
    // 0x2d. The unsigned char keeps bytes from 0x80 up at two hex digits, so escaped never
    // overflows.
    for (unsigned char c : sysfs.substr(sysfs.rfind('/') + 1)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            path += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", c);
            path += escaped;
        }
    }
    return path;
}

Message CallFilesystem(sd_bus* bus, const std::string& object, const char* method,
                       uint64_t timeoutUs, sd_bus_error& error) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, kService, object.c_str(),
                                       "org.freedesktop.UDisks2.Filesystem", method) < 0) {
        sd_bus_error_set_errno(&error, ENOMEM);
        return nullptr;
    }
    // Owned from here on, so each later return releases the call message.
    Message call(raw);
    // A count of 0 appends an empty options dictionary, which the method's signature still
    // requires.
    if (sd_bus_message_append(raw, "a{sv}", 0) < 0) {
        sd_bus_error_set_errno(&error, ENOMEM);
        return nullptr;
    }
    sd_bus_message* reply = nullptr;
    if (sd_bus_call(bus, raw, timeoutUs, &error, &reply) < 0) return nullptr;
    return Message(reply);
}

}  // namespace platform::udisks
