/*
 * Reads and writes a volume by offsets counted from its own first byte inside a larger file or
 * device. ReadAt and WriteAt supply pread or pwrite, and Transfer repeats it until the request or
 * the window is used up. The descriptor's own file position is neither used nor moved.
 */
#include "platform/volumewindow.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

#include "platform/sys/uniquefd.h"

namespace platform {
namespace {

// move(done, count, position) is one pread or pwrite of the rest.
template <class Move>
Result<size_t, DeviceError> Transfer(const VolumeWindow& w, uint64_t at, size_t len, Move move) {
    // Also keeps length - at below from wrapping. With a length of 1000, 200 bytes at 900 are cut
    // to 100.
    if (at >= w.length) return size_t{0};
    const size_t todo = static_cast<size_t>(std::min<uint64_t>(len, w.length - at));
    size_t done = 0;
    while (done < todo) {
        const ssize_t n = move(done, todo - done, static_cast<off_t>(w.offset + at + done));
        if (n < 0 && errno == EINTR) continue;
        // An error drops the count of bytes moved before it.
        if (n < 0) return DeviceErrorFromErrno(errno);
        // The file ended inside the window, so the count comes out short.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

}  // namespace

Result<size_t, DeviceError> VolumeWindow::ReadAt(int fd, uint64_t at, void* buf, size_t len) const {
    auto* p = static_cast<char*>(buf);
    return Transfer(*this, at, len, [fd, p](size_t done, size_t n, off_t pos) {
        return pread(fd, p + done, n, pos);
    });
}

Result<size_t, DeviceError> VolumeWindow::WriteAt(int fd, uint64_t at, const void* buf,
                                                  size_t len) const {
    const auto* p = static_cast<const char*>(buf);
    return Transfer(*this, at, len, [fd, p](size_t done, size_t n, off_t pos) {
        return pwrite(fd, p + done, n, pos);
    });
}

}  // namespace platform
