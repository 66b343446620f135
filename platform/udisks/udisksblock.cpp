/*
 * Asks udisks2 over the system bus for the type, version, UUID, label and size of a block device's
 * content. The device number becomes an object path, and each property is then read by its own
 * call on one connection. The type read decides whether there is a result at all; the later reads
 * may fail singly without losing the rest.
 */
#include "platform/udisks/udisksblock.h"

#include <cstdlib>
#include <memory>

#include "platform/udisks/udisksbus.h"

namespace platform {
namespace {

constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";

std::optional<std::string> TextProperty(sd_bus* bus, const std::string& object, const char* name) {
    udisks::ErrorGuard error;
    char* raw = nullptr;
    if (sd_bus_get_property_string(bus, udisks::kService, object.c_str(), kBlock, name,
                                   &error.error, &raw) < 0) {
        return std::nullopt;
    }
    // sd-bus hands out a malloc'ed string that belongs to the caller, so free has to release it.
    const std::unique_ptr<char, decltype(&free)> owned(raw, &free);
    return std::string(raw != nullptr ? raw : "");
}

}  // namespace

std::optional<UdisksBlockId> UdisksBlockIdOf(uint64_t device) {
    const std::string object = udisks::BlockObject(device);
    udisks::Bus bus = udisks::SystemBus();
    if (object.empty() || !bus) return std::nullopt;
    // No such object, or no udisks2 behind the name: nothing is known of it.
    std::optional<std::string> type = TextProperty(bus.get(), object, "IdType");
    // Only a failed read ends here; an empty type still gives a result.
    if (!type) return std::nullopt;
    UdisksBlockId id;
    id.type = std::move(*type);
    id.version = TextProperty(bus.get(), object, "IdVersion").value_or("");
    id.uuid = TextProperty(bus.get(), object, "IdUUID").value_or("");
    id.label = TextProperty(bus.get(), object, "IdLabel").value_or("");
    udisks::ErrorGuard error;
    uint64_t size = 0;
    // 't' is D-Bus's unsigned 64-bit type and has to match the uint64_t. A failed read leaves
    // id.size at 0.
    if (sd_bus_get_property_trivial(bus.get(), udisks::kService, object.c_str(), kBlock, "Size",
                                    &error.error, 't', &size) >= 0) {
        id.size = size;
    }
    return id;
}

}  // namespace platform
