#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

// Counting replacements for the global allocation functions of this test binary.
namespace {

std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Over-allocates with malloc and keeps the raw pointer just below the aligned block,
// so the aligned deletes can free it on every platform.
void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    void* raw = std::malloc(size + a + sizeof(void*));
    if (raw == nullptr)
        throw std::bad_alloc();
    const auto base = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    void* aligned = reinterpret_cast<void*>((base + a - 1) / a * a);
    static_cast<void**>(aligned)[-1] = raw;
    return aligned;
}

void freeAligned(void* p) noexcept
{
    if (p != nullptr)
        std::free(static_cast<void**>(p)[-1]);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { freeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { freeAligned(p); }

using namespace orvane::test;

TEST(NoAllocation, TheCounterSeesAllocations)
{
    struct alignas(64) Wide
    {
        double x[8];
    };
    counting = true;
    const long before = allocations.load();
    // Explicit calls: a compiler may elide a new/delete pair written as expressions.
    void* p = ::operator new(sizeof(int));
    void* w = ::operator new(sizeof(Wide), std::align_val_t { alignof(Wide) });
    const long after = allocations.load();
    counting = false;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
    ::operator delete(p);
    ::operator delete(w, std::align_val_t { alignof(Wide) });
    EXPECT_EQ(after, before + 2);
}

TEST(NoAllocation, ProcessRetunePrepareAndResetNeverAllocate)
{
    auto engine = preparedEngine(48000.0, EngineParams {});
    Stereo s = partlyCorrelatedNoise(48000, 26);
    const auto tuned = kr::stereo::computeBandCentres(1.0f, 5.0f, 1.0f);
    const int sizes[] { 1, 512, 7, 4096, 33, 64, 2, 1000 };
    std::atomic<int> generation { 0 };

    counting = true;
    allocations = 0;
    int pos = 0;
    for (int block = 0; block < 200; ++block)
    {
        EngineParams p;
        p.width = 40.0 + (block % 9) * 20.0;
        p.safe = block % 5 != 0;
        p.monoBelow = block % 2 == 0 ? 20.0 : 300.0;
        p.audition = block % 3;
        p.autoMatch = block % 7 != 3;
        p.assistActive = block >= 60 && block < 150;
        p.centres = block >= 100 ? tuned : kr::stereo::fixedBandCentres;
        if (block == 120)
            generation.store(2, std::memory_order_release);
        const int n = sizes[block % std::size(sizes)];
        if (pos + n > s.size())
            pos = 0;
        engine->process(s.left.data() + pos, s.right.data() + pos, n, p, generation);
        pos += n;
        if (block == 170)
            engine->reset();
        if (block == 180)
            engine->prepare(48000.0, p);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}
