// Large buffers on Windows: plain malloc.
#include <cstdlib>
#include <new>

#include "large_buffer.h"

void* AllocateLargeBuffer(std::size_t bytes) {
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void LargeBufferFree::operator()(void* p) const { std::free(p); }
