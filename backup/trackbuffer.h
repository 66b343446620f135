#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// A page-aligned transfer buffer: the kernel copies into and out of it fastest.
// Empty when it could not be had.
constexpr std::align_val_t kTrackAlignment{4096};
struct TrackDelete {
    void operator()(uint8_t* p) const { ::operator delete[](p, kTrackAlignment); }
};
using TrackBuffer = std::unique_ptr<uint8_t[], TrackDelete>;

TrackBuffer MakeTrackBuffer(std::size_t bytes);
