#pragma once

#include <atomic>
#include <thread>

// Counts heap allocations made on the thread that opened a CountAllocations scope
// while it is alive (the framework's own timer threads allocate as they please);
// the test binary replaces the global operator new to feed it.
namespace alloc_test
{
extern std::atomic<long> allocations;
extern std::atomic<bool> counting;
extern std::atomic<std::thread::id> countingThread;

struct CountAllocations
{
    CountAllocations()
    {
        allocations = 0;
        countingThread = std::this_thread::get_id();
        counting = true;
    }
    ~CountAllocations() { counting = false; }
    long count() const { return allocations.load(); }
};
} // namespace alloc_test
