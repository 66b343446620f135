#include "backup/trackbuffer.h"

TrackBuffer MakeTrackBuffer(std::size_t bytes) {
    return TrackBuffer(new (kTrackAlignment, std::nothrow) uint8_t[bytes]);
}
