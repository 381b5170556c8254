/*
 * Replaces every global operator new and delete so a test can count the heap allocations made on
 * one thread while a CountAllocations scope is open. Every throwing new form goes through
 * allocate, which counts first and then allocates. The nothrow forms wrap it and turn bad_alloc
 * into nullptr. Every delete form calls std::free, which releases blocks from both std::malloc and
 * std::aligned_alloc.
 */
#include "CountingAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// Replaces the global allocation functions of a test binary; the array and
// nothrow forms forward to these.
namespace alloc_test
{
std::atomic<long> allocations { 0 };
std::atomic<bool> counting { false };
std::atomic<std::thread::id> countingThread {};
} // namespace alloc_test

namespace
{
void* allocate (std::size_t size, std::size_t alignment)
{
    // The count is taken before the size check and the allocation, so a zero-size request counts
    // once and a request that then fails still counts.
    if (alloc_test::counting.load (std::memory_order_relaxed)
        && alloc_test::countingThread.load (std::memory_order_relaxed) == std::this_thread::get_id())
        alloc_test::allocations.fetch_add (1, std::memory_order_relaxed);
    // std::malloc(0) may return nullptr, which would be thrown as bad_alloc; one byte gives a real
    // pointer instead.
    if (size == 0)
        size = 1;
    // Plain new passes alignment 0 and takes the malloc path. std::aligned_alloc needs the size
    // rounded up to a multiple of the alignment: 40 bytes at alignment 64 gives (40 + 63) / 64 *
    // 64 = 64.
    void* p = alignment <= alignof (std::max_align_t)
        ? std::malloc (size)
        : std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// Backs the nothrow forms: any failure becomes nullptr instead of an exception.
void* allocateNoThrow (std::size_t size, std::size_t alignment) noexcept
{
    try
    {
        return allocate (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

void* operator new (std::size_t size) { return allocate (size, 0); }
void* operator new[] (std::size_t size) { return allocate (size, 0); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size, 0); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size, 0); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, (std::size_t) a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
