#pragma once

#include <cstddef>

namespace platform {

// Memory of whole pages straight from the system, page-aligned, given back
// whole when unmapped (the heap keeps large freed blocks for itself). Null
// when it could not be had.
void* MapPages(std::size_t bytes);
void UnmapPages(void* pages, std::size_t bytes);

}  // namespace platform
