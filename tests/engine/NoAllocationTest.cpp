/*
 * First confirms that CountAllocations sees both plain and aligned operator new. Then it drives
 * the engine through 200 blocks that change every parameter, retune, switch generation, reset,
 * prepare and restart. A MONO BELOW glide then runs to its end, and the scope must count no
 * allocation during any of it.
 */
#include "CountingAllocator.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

using namespace orvane::test;

TEST (NoAllocation, TheCounterSeesAllocations)
{
    struct alignas (64) Wide
    {
        double x[8];
    };
    long counted = 0;
    void* p = nullptr;
    void* w = nullptr;
    {
        alloc_test::CountAllocations scope;
        // Explicit calls: a compiler may elide a new/delete pair written as expressions.
        p = ::operator new (sizeof (int));
        // The aligned overload has to be counted as well, and the returned pointer must really be
        // 64-aligned.
        w = ::operator new (sizeof (Wide), std::align_val_t { alignof (Wide) });
        // The count is read while the scope is still alive, before its destructor runs.
        counted = scope.count();
    }
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (w) % 64, 0u);
    ::operator delete (p);
    ::operator delete (w, std::align_val_t { alignof (Wide) });
    // One count for each explicit call.
    EXPECT_EQ (counted, 2);
}

TEST (NoAllocation, ProcessRetunePrepareRestartAndResetNeverAllocate)
{
    auto engine = preparedEngine (48000.0, EngineParams {});
    Stereo s = partlyCorrelatedNoise (48000, 26);
    const auto tuned = kr::stereo::computeBandCentres (1.0f, 5.0f, 1.0f);
    // Block sizes from 1 to 4096 samples are cycled through the 200 blocks.
    const int sizes[] { 1, 512, 7, 4096, 33, 64, 2, 1000 };
    std::atomic<int> generation { 0 };

    alloc_test::CountAllocations scope;
    int pos = 0;
    for (int block = 0; block < 200; ++block)
    {
        EngineParams p;
        // Width cycles from 40 to 200 in steps of 20, and MONO BELOW flips between 20 and 300
        // every block.
        p.width = 40.0 + (block % 9) * 20.0;
        p.safe = block % 5 != 0;
        p.monoBelow = block % 2 == 0 ? 20.0 : 300.0;
        p.audition = block % 3;
        p.autoMatch = block % 7 != 3;
        p.assistActive = block >= 60 && block < 150;
        p.centres = block >= 100 ? tuned : kr::stereo::fixedBandCentres;
        if (block == 120)
            generation.store (2, std::memory_order_release);
        const int n = sizes[block % std::size (sizes)];
        // Wraps back to the start so that a block never runs past the 48000 samples of input.
        if (pos + n > s.size())
            pos = 0;
        engine->process (s.left.data() + pos, s.right.data() + pos, n, p, generation);
        pos += n;
        if (block == 170)
            engine->reset();
        // prepare at the same rate is also expected not to allocate.
        if (block == 180)
            engine->prepare (48000.0, p);
        if (block == 190)
            engine->restart (p); // the output guard's recovery
    }
    // A MONO BELOW glide to its end, where the filter is designed once more.
    EngineParams settle;
    settle.monoBelow = 80.0;
    // 93 blocks of 512 samples, enough for the glide toward 80 to finish.
    for (pos = 0; pos + 512 <= s.size(); pos += 512)
        engine->process (s.left.data() + pos, s.right.data() + pos, 512, settle, generation);
    EXPECT_EQ (scope.count(), 0);
    // Confirms that the glide actually reached 80, so the final filter design ran inside the
    // counted scope.
    EXPECT_EQ (engine->view().split.monoBelowCutoff, 80.0);
}
