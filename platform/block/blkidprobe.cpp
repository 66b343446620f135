/*
 * Sets up a libblkid probe on part of a device, frees it with the object and hands out found
 * values as strings. Callers check valid() and run the probing through get() before they ask for a
 * Value.
 */
#include "platform/block/blkidprobe.h"

namespace platform {

BlkidProbe::BlkidProbe(int fd, uint64_t offset, uint64_t length) : m_probe(blkid_new_probe()) {
    if (m_probe != nullptr && blkid_probe_set_device(m_probe, fd, static_cast<blkid_loff_t>(offset),
                                                     static_cast<blkid_loff_t>(length)) != 0) {
        // Dropping the probe here makes valid() cover a failed device set-up too.
        blkid_free_probe(m_probe);
        m_probe = nullptr;
    }
}

BlkidProbe::~BlkidProbe() {
    if (m_probe != nullptr) blkid_free_probe(m_probe);
}

std::optional<std::string> BlkidProbe::Value(const char* name) const {
    const char* data = nullptr;
    size_t len = 0;
    if (blkid_probe_lookup_value(m_probe, name, &data, &len) != 0 || data == nullptr) {
        return std::nullopt;
    }
    // The length counts the terminating zero.
    std::string value(data, len);
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
}

}  // namespace platform
