/*
 * Wraps private anonymous mmap and munmap, so fresh pages read as zero.
 */
#include "platform/sys/pages.h"

#include <sys/mman.h>

namespace platform {

void* MapPages(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not as null.
    return p == MAP_FAILED ? nullptr : p;
}

void UnmapPages(void* pages, std::size_t bytes) {
    if (pages != nullptr) munmap(pages, bytes);
}

}  // namespace platform
