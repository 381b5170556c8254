#pragma once

#include <atomic>

// Counts heap allocations made while a CountAllocations scope is alive on any
// thread; the test binary replaces the global operator new to feed it.
namespace alloc_test
{
extern std::atomic<long> allocations;
extern std::atomic<bool> counting;

struct CountAllocations
{
    CountAllocations() { allocations = 0; counting = true; }
    ~CountAllocations() { counting = false; }
    long count() const { return allocations.load(); }
};
} // namespace alloc_test
