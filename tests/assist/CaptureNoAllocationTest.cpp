#include "CountingAllocator.h"

#include "assist/AssistEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

long allocationsDuring (auto&& work)
{
    alloc_test::CountAllocations scope;
    work();
    return scope.count();
}

TEST (CaptureNoAllocation, CounterSeesAllocations)
{
    EXPECT_GT (allocationsDuring ([]
                   { std::vector<float> v(100); (void) v; }),
        0);
}

// The audio thread may never allocate, also not when the buffer fills up or
// when the output guard re-prepares at an unchanged rate.
TEST (CaptureNoAllocation, CaptureBlockAndRepeatedPrepare)
{
    kr::AssistEngine engine;
    engine.prepare (8000.0); // 112000 samples
    std::vector<float> left (1024, 0.5f), right (1024, -0.25f);

    const long n = allocationsDuring ([&]
        {
        engine.captureBlock(left.data(), right.data(), 1024); // capture off
        engine.resetCapture();
        engine.capturing.store(true, std::memory_order_release);
        for (int i = 0; i < 120; ++i) // runs past the buffer end
            engine.captureBlock(left.data(), right.data(), 1024);
        engine.prepare(8000.0); });

    EXPECT_EQ (n, 0);
    EXPECT_EQ (engine.progress().count, 0); // prepare ended the capture
    EXPECT_EQ (engine.captureMid.size(), 112000u);
}

} // namespace
