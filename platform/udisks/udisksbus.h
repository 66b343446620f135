#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <systemd/sd-bus.h>

namespace platform::udisks {

constexpr const char* kService = "org.freedesktop.UDisks2";

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageDeleter {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
// Frees what a failed call left in it.
struct ErrorGuard {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~ErrorGuard() { sd_bus_error_free(&error); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;

// A connection of our own to the system bus; empty when there is none.
Bus SystemBus();

// The object udisks2 keeps for a block device, named after its kernel name;
// "" when the kernel knows no such device.
std::string BlockObject(uint64_t device);

// Calls a method of the object's Filesystem with no options; the reply, or
// empty with the error filled in.
Message CallFilesystem(sd_bus* bus, const std::string& object, const char* method,
                       uint64_t timeoutUs, sd_bus_error& error);

}  // namespace platform::udisks
