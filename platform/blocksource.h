#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/block/deviceerror.h"
#include "platform/drivefiles.h"
#include "platform/result.h"

namespace platform {

class RawVolume;

// The bytes of one volume, wherever they live: the engine reads and writes
// through this and nothing else, so it runs over a device and over memory.
class BlockSource {
  public:
    virtual ~BlockSource() = default;
    virtual uint64_t size() const = 0;
    // Moves up to len bytes at offset; a transfer crossing the end is cut there.
    virtual Result<size_t, DeviceError> ReadAt(uint64_t offset, void* buf, size_t len) = 0;
    virtual Result<size_t, DeviceError> WriteAt(uint64_t offset, const void* buf, size_t len) = 0;
    virtual Result<void, DeviceError> Flush() = 0;
    // False where every write is refused (a volume opened for reading).
    virtual bool writable() const { return true; }
    // A failure of its transfers as the device under it tells it now.
    virtual DeviceError Told(DeviceError e) const { return e; }
    // A hint: the reads go front to back in long runs from now on, so the
    // device's reads may run further ahead.
    virtual void ReadsInOrder() {}
};

// A drive's raw volume.
class RawVolumeSource : public BlockSource {
  public:
    explicit RawVolumeSource(RawVolume& volume) : m_volume(volume) {}
    uint64_t size() const override;
    Result<size_t, DeviceError> ReadAt(uint64_t offset, void* buf, size_t len) override;
    Result<size_t, DeviceError> WriteAt(uint64_t offset, const void* buf, size_t len) override;
    Result<void, DeviceError> Flush() override;
    bool writable() const override;
    DeviceError Told(DeviceError e) const override;
    void ReadsInOrder() override;

  private:
    RawVolume& m_volume;
};

// A volume held in memory (fuzzing, tests).
class MemorySource : public BlockSource {
  public:
    explicit MemorySource(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    uint64_t size() const override { return m_bytes.size(); }
    Result<size_t, DeviceError> ReadAt(uint64_t offset, void* buf, size_t len) override;
    Result<size_t, DeviceError> WriteAt(uint64_t offset, const void* buf, size_t len) override;
    Result<void, DeviceError> Flush() override { return {}; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

  private:
    std::vector<uint8_t> m_bytes;
};

// Moves exactly len bytes or fails: a transfer that ends short inside a
// structure is damage (OutOfRange), a failing device says why.
Result<void, DeviceError> ReadExact(BlockSource& source, uint64_t offset, void* buf, size_t len);
Result<void, DeviceError> WriteExact(BlockSource& source, uint64_t offset, const void* buf,
                                     size_t len);

// The engine's own transfers: a device failure becomes the file error that
// keeps the device's reason as it tells it (gone, read-only), any other DeviceIo.
FileError DeviceFault(const BlockSource& source, DeviceError e);
Result<void, FileError> ReadFully(BlockSource& source, uint64_t offset, void* buf, size_t len);
Result<void, FileError> WriteFully(BlockSource& source, uint64_t offset, const void* buf,
                                   size_t len);
Result<void, FileError> FlushFully(BlockSource& source);

// Takes a piece of read data; false stops.
using PieceSink = std::function<bool(const uint8_t* data, size_t len)>;
// Reads a range of the volume into `buffer` a piece at a time (buffer.size()
// bytes at most) and hands each piece to `sink`.
Result<bool, FileError> ReadRange(BlockSource& source, uint64_t offset, uint64_t len,
                                  std::vector<uint8_t>& buffer, const PieceSink& sink);

// Small enough that a piece is still in the processor's cache when it is
// written out again.
constexpr size_t kMaxPiece = size_t{256} * 1024;

}  // namespace platform
