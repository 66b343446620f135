#include "platform/fatwrite/fatidentity.h"

#include <cstdint>
#include <string>

#include "platform/blocksource.h"
#include "platform/fat/layout.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/fatwrite/label.h"

namespace platform {
namespace {

// The query's shared read-only descriptor: a RawVolume would open exclusively
// and fail while the volume is mounted, which the query must not.
class WindowSource : public platform::BlockSource {
  public:
    WindowSource(int fd, const VolumeWindow& w) : m_fd(fd), m_w(w) {}
    uint64_t size() const override { return m_w.length; }
    Result<size_t, DeviceError> ReadAt(uint64_t offset, void* buf, size_t len) override {
        return m_w.ReadAt(m_fd, offset, buf, len);
    }
    Result<size_t, DeviceError> WriteAt(uint64_t, const void*, size_t) override {
        return DeviceError::Access;
    }
    Result<void, DeviceError> Flush() override { return {}; }

  private:
    int m_fd;
    const VolumeWindow& m_w;
};

// Without the extended boot signature the volume carries no serial.
uint32_t SerialOf(fat::BootSector& boot, fat::FatType type) {
    const fat::BootTail& tail = fat::TailOf(boot, type);
    return fat::HasVolumeId(tail) ? fat::Load32(tail.volumeId) : 0;
}

}  // namespace

std::optional<VolumeDescription> ReadFatIdentity(int fd, const VolumeWindow& window) {
    WindowSource source(fd, window);
    fat::BootSector boot;
    if (!platform::ReadExact(source, 0, &boot, sizeof boot)) return std::nullopt;
    auto volume = fat::FatVolume::Mount(source);
    if (!volume) return std::nullopt;
    const fat::FatType type = (*volume)->layout().type;
    VolumeDescription d;
    d.serial = SerialOf(boot, type);
    d.fileSystem = type == fat::FatType::Fat32 ? "FAT32" : "FAT";
    d.label = fat::ReadRootLabel(**volume);
    return d;
}

}  // namespace platform
