/*
 * Replaces the global new and delete operators so that every heap request goes through malloc and
 * free. An allocation is counted in alloc_test::allocations only while counting is on and the
 * allocating thread is the one stored in countingThread.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace alloc_test
{
std::atomic<long> allocations { 0 };
std::atomic<bool> counting { false };
std::atomic<std::thread::id> countingThread {};
} // namespace alloc_test

namespace
{
void* allocate (std::size_t size)
{
    if (alloc_test::counting.load (std::memory_order_relaxed)
        && alloc_test::countingThread.load (std::memory_order_relaxed) == std::this_thread::get_id())
        alloc_test::allocations.fetch_add (1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, so new still returns a distinct non-null
    // pointer for it.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms catch the bad_alloc thrown by allocate and return null instead.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
