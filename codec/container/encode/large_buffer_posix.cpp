// Large buffers on Linux: aligned to and sized in whole huge pages, with the
// kernel advised to back them so.
#include "large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

void* AllocateLargeBuffer(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes >= kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = nullptr;
        if (rounded < bytes || posix_memalign(&p, kHugePage, rounded) != 0) throw std::bad_alloc();
        madvise(p, rounded, MADV_HUGEPAGE);  // only advice: without it the pages are small
        return p;
    }
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void LargeBufferFree::operator()(void* p) const { std::free(p); }
