/*
 * Carries a volume's transfers to a raw device or to a byte vector, and builds whole-length
 * transfers on top of them. ReadExact and WriteExact repeat a source's partial transfers until the
 * length is met. ReadFully, WriteFully and FlushFully turn a failure into a FileError through
 * DeviceFault, and ReadRange passes a long range through ReadFully to a sink.
 */
#include "platform/blocksource.h"

#include <algorithm>
#include <cstring>

#include "platform/rawvolume.h"

namespace platform {

uint64_t RawVolumeSource::size() const {
    return m_volume.size();
}

Result<size_t, DeviceError> RawVolumeSource::ReadAt(uint64_t offset, void* buf, size_t len) {
    return m_volume.ReadAt(offset, buf, len);
}

Result<size_t, DeviceError> RawVolumeSource::WriteAt(uint64_t offset, const void* buf, size_t len) {
    return m_volume.WriteAt(offset, buf, len);
}

Result<void, DeviceError> RawVolumeSource::Flush() {
    return m_volume.Flush();
}

DeviceError RawVolumeSource::Told(DeviceError e) const {
    return m_volume.Told(e);
}

void RawVolumeSource::ReadsInOrder() {
    m_volume.WillReadInOrder();
}

bool RawVolumeSource::writable() const {
    return m_volume.writable();
}

Result<size_t, DeviceError> MemorySource::ReadAt(uint64_t offset, void* buf, size_t len) {
    // Tested first, so that the subtraction below cannot wrap. With 100 bytes held, 20 asked for
    // at offset 90 give 10, and offset 100 gives 0.
    if (offset >= m_bytes.size()) return size_t{0};
    size_t n = static_cast<size_t>(std::min<uint64_t>(len, m_bytes.size() - offset));
    std::memcpy(buf, m_bytes.data() + offset, n);
    return n;
}

Result<size_t, DeviceError> MemorySource::WriteAt(uint64_t offset, const void* buf, size_t len) {
    // The vector never grows: what lies past its end is not written, and the count returned says
    // so.
    if (offset >= m_bytes.size()) return size_t{0};
    size_t n = static_cast<size_t>(std::min<uint64_t>(len, m_bytes.size() - offset));
    std::memcpy(m_bytes.data() + offset, buf, n);
    return n;
}

Result<void, DeviceError> ReadExact(BlockSource& source, uint64_t offset, void* buf, size_t len) {
    auto* p = static_cast<uint8_t*>(buf);
    while (len > 0) {
        auto got = ZLV_TRY(source.ReadAt(offset, p, len));
        // Zero bytes means the end of the source; without this test the loop would not end. The
        // pieces read before it stay in the buffer.
        if (got == 0) return DeviceError::OutOfRange;
        p += got;
        offset += got;
        len -= got;
    }
    return {};
}

Result<void, DeviceError> WriteExact(BlockSource& source, uint64_t offset, const void* buf,
                                     size_t len) {
    const auto* p = static_cast<const uint8_t*>(buf);
    while (len > 0) {
        auto put = ZLV_TRY(source.WriteAt(offset, p, len));
        // What was put before the end stays written; nothing is rolled back.
        if (put == 0) return DeviceError::OutOfRange;
        p += put;
        offset += put;
        len -= put;
    }
    return {};
}

FileError DeviceFault(const BlockSource& source, DeviceError e) {
    return FileErrorOf(source.Told(e));
}

Result<void, FileError> ReadFully(BlockSource& source, uint64_t offset, void* buf, size_t len) {
    auto read = ReadExact(source, offset, buf, len);
    if (!read) return DeviceFault(source, read.error());
    return {};
}

Result<void, FileError> WriteFully(BlockSource& source, uint64_t offset, const void* buf,
                                   size_t len) {
    auto written = WriteExact(source, offset, buf, len);
    if (!written) return DeviceFault(source, written.error());
    return {};
}

Result<void, FileError> FlushFully(BlockSource& source) {
    auto flushed = source.Flush();
    if (!flushed) return DeviceFault(source, flushed.error());
    return {};
}

Result<bool, FileError> ReadRange(BlockSource& source, uint64_t offset, uint64_t len,
                                  std::vector<uint8_t>& buffer, const PieceSink& sink) {
    while (len > 0) {
        // The buffer must not be empty, as a piece of 0 would never bring len down. A range of 600
        // KiB through a 256 KiB buffer goes as 256, 256 and 88.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(len, buffer.size()));
        ZLV_TRY(ReadFully(source, offset, buffer.data(), piece));
        // A sink that stops is no error: the result is false, while a failing device gives a
        // FileError.
        if (!sink(buffer.data(), piece)) return false;
        offset += piece;
        len -= piece;
    }
    return true;
}

}  // namespace platform
