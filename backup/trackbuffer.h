#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A page-aligned transfer buffer: the kernel copies into and out of it
// fastest, and a block device's transfers past the page cache need it. Its
// pages are the system's own, given back whole when it goes: the heap would
// keep buffers of this size after their use. Empty when it could not be had.
struct TrackDelete {
    std::size_t bytes = 0;
    void operator()(uint8_t* p) const;
};
using TrackBuffer = std::unique_ptr<uint8_t[], TrackDelete>;

TrackBuffer MakeTrackBuffer(std::size_t bytes);
