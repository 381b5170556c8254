#include "CountingAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// Replaces the global allocation functions of the test binary so tests can
// see whether code under test allocates. The array and nothrow forms of the
// standard library forward to these.
namespace countingAllocator {
std::atomic<long> allocations { 0 };
}

namespace {

void* allocate(std::size_t size, std::size_t alignment)
{
    countingAllocator::allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t))
        p = std::malloc(size);
    else
        p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
