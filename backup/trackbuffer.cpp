#include "backup/trackbuffer.h"

#include <sys/mman.h>

void TrackDelete::operator()(uint8_t* p) const {
    munmap(p, bytes);
}

TrackBuffer MakeTrackBuffer(std::size_t bytes) {
    // Never empty for want of size: a page at least.
    bytes = bytes == 0 ? 1 : bytes;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return TrackBuffer();
    return TrackBuffer(static_cast<uint8_t*>(p), TrackDelete{bytes});
}
