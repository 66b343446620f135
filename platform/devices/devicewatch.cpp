/*
 * Joins the drive map watch and the block-device watch behind one interface: the caller polls
 * Descriptors and then has TakeEvents drain both into one list. A source that could not be opened
 * is skipped, and Start fails only when neither could.
 */
#include "platform/devices/devicewatch.h"

#include "platform/devices/blockdevicewatch.h"
#include "platform/devices/drivemapwatch.h"

namespace platform {

struct DeviceWatch::State {
    std::unique_ptr<DriveMapWatch> map;
    std::unique_ptr<BlockDeviceWatch> block;
    std::unique_ptr<AutoLetters> letters;
};

DeviceWatch::DeviceWatch() : m_state(std::make_unique<State>()) {}

DeviceWatch::~DeviceWatch() = default;

std::unique_ptr<DeviceWatch> DeviceWatch::Start(const DriveMap& map,
                                                std::unique_ptr<AutoLetters> letters) {
    std::unique_ptr<DeviceWatch> watch(new DeviceWatch());
    // Before the watches: the letters given now are there from the start.
    if (letters) letters->Update();
    watch->m_state->letters = std::move(letters);
    watch->m_state->map = DriveMapWatch::Open(map);
    watch->m_state->block = BlockDeviceWatch::Open(map);
    if (!watch->m_state->map && !watch->m_state->block) return nullptr;
    return watch;
}

std::vector<int> DeviceWatch::Descriptors() const {
    std::vector<int> fds;
    if (m_state->map) fds.push_back(m_state->map->Descriptor());
    if (m_state->block) fds.push_back(m_state->block->Descriptor());
    return fds;
}

std::vector<uint32_t> DeviceWatch::TakeEvents() {
    std::vector<uint32_t> codes;
    if (m_state->map) m_state->map->Drain(codes);
    // Drain is true for unmapped devices too, and those are the ones that may still need a letter.
    // The map was drained before this, so an entry made here is reported by the next call.
    if (m_state->block && m_state->block->Drain(codes) && m_state->letters) {
        m_state->letters->Update();
    }
    return codes;
}

}  // namespace platform
