#pragma once

#include <atomic>

// Counts every call of the global operator new in this test binary.
namespace countingAllocator {
extern std::atomic<long> allocations;
}
