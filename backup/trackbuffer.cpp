#include "backup/trackbuffer.h"

#include "platform/sys/pages.h"

void TrackDelete::operator()(uint8_t* p) const {
    platform::UnmapPages(p, bytes);
}

TrackBuffer MakeTrackBuffer(std::size_t bytes) {
    // Never empty for want of size: a page at least.
    bytes = bytes == 0 ? 1 : bytes;
    return TrackBuffer(static_cast<uint8_t*>(platform::MapPages(bytes)), TrackDelete{bytes});
}
