#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace orvane::test;
using kr::OutputGuard;

TEST (OutputGuard, TripsOnNonFiniteSamplesAndMagnitudesAbove1000)
{
    struct Case
    {
        float value;
        bool trips;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] {
        { 0.0f, false },
        { 1000.0f, false },
        { -1000.0f, false },
        { std::numeric_limits<float>::denorm_min(), false },
        { 1000.001f, true },
        { -1000.001f, true },
        { std::numeric_limits<float>::max(), true },
        { std::numeric_limits<float>::quiet_NaN(), true },
        { inf, true },
        { -inf, true },
    };
    for (const auto& c : cases)
    {
        // The bad sample sits in the last sample of the last channel: the whole buffer is scanned.
        FakeBuffer buffer (3, 64);
        buffer.data[2][63] = c.value;
        EXPECT_EQ (OutputGuard::trips (buffer.getArrayOfReadPointers(), 3, 64), c.trips) << c.value;
        EXPECT_FALSE (OutputGuard::trips (buffer.getArrayOfReadPointers(), 2, 64)) << c.value;
    }
}

namespace
{

struct RecordingProcessor
{
    double rate = 44100.0;
    int block = 0;
    std::vector<std::string> calls;

    double getSampleRate() const { return rate; }
    int getBlockSize() const { return block; }
    void prepareToPlay (double sampleRate, int blockSize)
    {
        calls.push_back ("prepare " + std::to_string (static_cast<int> (sampleRate)) + " " + std::to_string (blockSize));
    }
    void reset() { calls.push_back ("reset"); }
};

} // namespace

TEST (OutputGuard, ScopeSilencesTheBlockThenRepreparesAtLeast16SamplesAndResets)
{
    struct Case
    {
        int channels, blockSize;
        std::string prepared;
    };
    for (const Case& c : { Case { 2, 8, "prepare 44100 16" }, Case { 2, 512, "prepare 44100 512" },
             Case { 1, 0, "prepare 44100 16" } })
    {
        OutputGuard guard;
        FakeBuffer buffer (c.channels, 32);
        for (auto& channel : buffer.data)
            std::fill (channel.begin(), channel.end(), 0.25f);
        buffer.data[0][5] = std::numeric_limits<float>::quiet_NaN();
        RecordingProcessor processor;
        processor.block = c.blockSize;
        {
            OutputGuard::Scope<FakeBuffer, RecordingProcessor> scope (guard, buffer, processor);
        }
        EXPECT_EQ (processor.calls, (std::vector<std::string> { c.prepared, "reset" }));
        EXPECT_EQ (buffer.clearCount, 1);
        for (const auto& channel : buffer.data)
            for (float x : channel)
                EXPECT_EQ (x, 0.0f);
        EXPECT_EQ (guard.tripCount, 1u);
    }
}

TEST (OutputGuard, ScopeLeavesACleanBlockAlone)
{
    OutputGuard guard;
    FakeBuffer buffer (2, 32);
    buffer.data[1][7] = 1000.0f;
    buffer.data[0][3] = -0.5f;
    const auto before = buffer.data;
    RecordingProcessor processor;
    {
        OutputGuard::Scope<FakeBuffer, RecordingProcessor> scope (guard, buffer, processor);
    }
    EXPECT_TRUE (processor.calls.empty());
    EXPECT_EQ (buffer.clearCount, 0);
    EXPECT_EQ (buffer.data, before);
}

TEST (OutputGuard, NaNInputCostsOneSilentBlockAndAFullRestart)
{
    EngineParams p;
    p.width = 200.0;
    GuardedHost host (48000.0, 256, p);
    Noise noise (24);
    auto fill = [&] (FakeBuffer& buffer)
    {
        for (auto& channel : buffer.data)
            for (float& x : channel)
                x = 0.5f * noise.next();
    };
    for (int i = 0; i < 100; ++i)
    {
        FakeBuffer buffer (2, 256);
        fill (buffer);
        host.processBlock (buffer);
    }
    ASSERT_LT (host.engine->view().governor.heldGain[6], 1.0);

    FakeBuffer poisoned (2, 256);
    fill (poisoned);
    poisoned.data[1][100] = std::numeric_limits<float>::quiet_NaN();
    host.processBlock (poisoned);
    EXPECT_EQ (host.guard.tripCount, 1u);
    for (const auto& channel : poisoned.data)
        for (float x : channel)
            EXPECT_EQ (x, 0.0f);
    // Clean filters, unlimited bands, fresh meters.
    for (int b = 0; b < 10; ++b)
    {
        EXPECT_EQ (host.engine->view().governor.heldGain[b], 1.0);
        EXPECT_EQ (host.engine->view().tuning.midBand.s1[0][b], 0.0);
        EXPECT_EQ (host.engine->meters.bandCorr[b].load(), 1.0f);
    }
    EXPECT_EQ (host.getBlockSize(), 256);

    FakeBuffer next (2, 256);
    fill (next);
    host.processBlock (next);
    EXPECT_EQ (host.guard.tripCount, 1u);
    EXPECT_GT (rms (next.data[0], 0, 256), 0.05);
}
