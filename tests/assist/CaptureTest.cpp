/*
 * Checks the capture side of kr::AssistEngine. While capturing is set, captureBlock appends each
 * sample's mid and the mean power of the two channels into buffers that prepare sizes, and tracks
 * count and peak through progress(). The fixture prepares at 48 kHz and starts a capture, so each
 * test can feed blocks at once. Tests that need another size re-prepare and call start again.
 * Further tests cover how prepare sizes and clears the buffers, and how lengthsForTempo maps a
 * host tempo to capture and timeout seconds.
 */
#include "assist/AssistEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

class Capture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.prepare (48000.0);
        start();
    }

    // The store comes after resetCapture, so the flag is set only once count and peak are cleared;
    // resetCapture alone leaves capturing as it was.
    void start()
    {
        engine.resetCapture();
        engine.capturing.store (true, std::memory_order_release);
    }

    // Both channels are taken as l.size() samples long, so callers must pass vectors of equal
    // length.
    void feed (const std::vector<float>& l, const std::vector<float>& r)
    {
        engine.captureBlock (l.data(), r.data(), static_cast<int> (l.size()));
    }

    int count() const { return engine.progress().count; }
    float peak() const { return engine.progress().peak; }

    kr::AssistEngine engine;
};

TEST_F (Capture, StoresMidAndMeanPowerOfBothChannels)
{
    feed ({ 0.5f, -1.0f, 0.0f }, { -0.25f, -1.0f, 0.75f });

    ASSERT_EQ (count(), 3);
    // Worked values: mid is (l + r) / 2, e.g. (0.5 − 0.25) / 2 = 0.125, and power is (l² + r²) /
    // 2, e.g. (0.25 + 0.0625) / 2 = 0.15625.
    const float mid[] = { 0.125f, -1.0f, 0.375f };
    const float power[] = { 0.15625f, 1.0f, 0.28125f };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (engine.captureMid[i], mid[i]) << i;
        EXPECT_EQ (engine.capturePower[i], power[i]) << i;
    }
}

TEST_F (Capture, AppendsBlockAfterBlockAndNothingWhileOff)
{
    feed ({ 0.1f, 0.2f }, { 0.1f, 0.2f });
    feed ({ 0.3f }, { 0.3f });
    EXPECT_EQ (count(), 3);
    EXPECT_EQ (engine.captureMid[2], 0.3f);

    // Once capturing is cleared, the next block leaves count, samples and peak as they were, so
    // slot 3 keeps the zero it held after prepare.
    engine.capturing.store (false);
    feed ({ 0.9f, 0.9f }, { 0.9f, 0.9f });
    EXPECT_EQ (count(), 3);
    EXPECT_EQ (engine.captureMid[3], 0.0f);
    EXPECT_EQ (peak(), 0.3f);
}

TEST_F (Capture, PeakIsLargestMagnitudeOfEitherChannelAndNeverFalls)
{
    // The −0.7 on the left outweighs every other value of either channel, so the peak takes its
    // magnitude; the quieter 0.05 block later leaves 0.8 in place.
    feed ({ 0.2f, -0.7f }, { 0.1f, 0.3f });
    EXPECT_EQ (peak(), 0.7f);
    feed ({ 0.1f }, { -0.8f });
    EXPECT_EQ (peak(), 0.8f);
    feed ({ 0.05f }, { 0.05f });
    EXPECT_EQ (peak(), 0.8f);
    feed ({ 1.0f }, { 0.0f });
    EXPECT_EQ (peak(), 1.0f);
}

TEST_F (Capture, ResetStartsOverAtTheBufferStart)
{
    feed ({ 0.9f, 0.9f }, { 0.9f, 0.9f });
    // start clears count and peak, and the next sample lands at index 0 again: (0.2 + 0) / 2 =
    // 0.1.
    start();
    EXPECT_EQ (count(), 0);
    EXPECT_EQ (peak(), 0.0f);

    feed ({ 0.2f }, { 0.0f });
    EXPECT_EQ (count(), 1);
    EXPECT_EQ (engine.captureMid[0], 0.1f);
    EXPECT_EQ (peak(), 0.2f);
}

TEST_F (Capture, StopsAtTheBufferEndWithoutWrapping)
{
    engine.prepare (44100.0);
    start();
    ASSERT_EQ (engine.captureMid.size(), 617400u);
    ASSERT_EQ (engine.capturePower.size(), 617400u);

    std::vector<float> block (512, 0.25f);
    // 1205 blocks of 512 give 616960 samples, 440 short of the 617400 that 14 s at 44.1 kHz holds.
    for (int i = 0; i < 1205; ++i) // 616960 samples
        feed (block, block);
    ASSERT_EQ (count(), 616960);

    // Straddles the end: 440 of these fit.
    std::vector<float> loud (512, 0.5f);
    feed (loud, loud);
    EXPECT_EQ (count(), 617400);
    EXPECT_EQ (engine.captureMid.back(), 0.5f);

    // Further samples are dropped, the start is not overwritten, and the
    // peak covers only what was stored.
    std::vector<float> louder (512, 0.75f);
    for (int i = 0; i < 10; ++i)
        feed (louder, louder);
    EXPECT_EQ (count(), 617400);
    EXPECT_EQ (engine.captureMid.front(), 0.25f);
    EXPECT_EQ (engine.captureMid.back(), 0.5f);
    EXPECT_EQ (peak(), 0.5f);
}

TEST_F (Capture, OutOfRangeCountIsNeitherWrittenPastNorBelowTheBuffer)
{
    // A negative count is treated as zero before writing, so the sample lands at index 0 and count
    // becomes 1; a count at the int maximum writes nothing and stays there without overflowing.
    engine.setProgress ({ -5, 0.0f });
    feed ({ 0.5f }, { 0.5f });
    EXPECT_EQ (count(), 1);
    EXPECT_EQ (engine.captureMid[0], 0.5f);

    engine.setProgress ({ std::numeric_limits<int>::max(), 0.0f });
    feed ({ 0.5f }, { 0.5f });
    EXPECT_EQ (count(), std::numeric_limits<int>::max());
}

TEST (CapturePrepare, SizesForFourteenSecondsTruncatedAtLeastOne)
{
    struct Case
    {
        double rate;
        std::size_t size;
    };
    // Size is 14 s times the rate, truncated: 44100.07 × 14 = 617400.98 gives 617400, and 0.05 ×
    // 14 = 0.7 gives 0, raised to 1; zero, negative and NaN rates also give 1.
    const Case cases[] = { { 44100.0, 617400 }, { 48000.0, 672000 }, { 96000.0, 1344000 },
        { 44100.07, 617400 }, { 0.05, 1 }, { 0.0, 1 }, { -48000.0, 1 },
        { std::numeric_limits<double>::quiet_NaN(), 1 } };
    for (const auto& c : cases)
    {
        kr::AssistEngine engine;
        engine.prepare (c.rate);
        EXPECT_EQ (engine.captureMid.size(), c.size) << c.rate;
        EXPECT_EQ (engine.capturePower.size(), c.size) << c.rate;
    }
}

// At an unchanged size prepare writes no sample: the output guard re-prepares on the
// audio thread while the message thread may be judging the buffers.
TEST (CapturePrepare, ClearsTheCaptureAndKeepsStorageAndSamplesWhenTheSizeIsUnchanged)
{
    kr::AssistEngine engine;
    engine.prepare (48000.0);
    engine.capturing.store (true);
    std::vector<float> block (64, 0.5f);
    engine.captureBlock (block.data(), block.data(), 64);
    ASSERT_EQ (engine.progress().count, 64);

    // The pointers are kept to show the vectors were not reallocated. Sample 10 still holds the
    // 0.5 mid and 0.25 power from before, while capturing, count and peak are cleared.
    const float* mid = engine.captureMid.data();
    const float* power = engine.capturePower.data();
    engine.prepare (48000.0);

    EXPECT_EQ (engine.captureMid.data(), mid);
    EXPECT_EQ (engine.capturePower.data(), power);
    EXPECT_EQ (engine.captureMid[10], 0.5f);
    EXPECT_EQ (engine.capturePower[10], 0.25f);
    EXPECT_FALSE (engine.capturing.load());
    EXPECT_EQ (engine.progress().count, 0);
    EXPECT_EQ (engine.progress().peak, 0.0f);
    EXPECT_EQ (engine.sampleRate, 48000.0);

    // A different rate does resize, to 617400, and updates sampleRate.
    engine.prepare (44100.0);
    EXPECT_EQ (engine.captureMid.size(), 617400u);
    EXPECT_EQ (engine.sampleRate, 44100.0);
}

TEST (CaptureLengths, FromHostTempo)
{
    struct Case
    {
        double bpm, capture, timeout;
    };
    // Tempos at or below 1 bpm, negative tempos and NaN fall back to a 10 s capture. From 160 bpm
    // up the capture equals eight four-beat bars (240 bpm: 1 s bar, 8 s), with 1000 bpm and
    // infinity reading 4 s. In every row the timeout is 16 s or twice the capture, whichever is
    // smaller.
    const Case cases[] = {
        { 0.0, 10, 16 },
        { 1.0, 10, 16 },
        { 0.5, 10, 16 },
        { -120.0, 10, 16 },
        { std::numeric_limits<double>::quiet_NaN(), 10, 16 },
        { 1.01, 12, 16 },
        { 120.0, 12, 16 },
        { 160.0, 12, 16 },
        { 192.0, 10, 16 },
        { 240.0, 8, 16 },
        { 320.0, 6, 12 },
        { 480.0, 4, 8 },
        { 1000.0, 4, 8 },
        { std::numeric_limits<double>::infinity(), 4, 8 },
    };
    for (const auto& c : cases)
    {
        const auto l = kr::AssistEngine::lengthsForTempo (c.bpm);
        EXPECT_DOUBLE_EQ (l.captureSeconds, c.capture) << c.bpm << " bpm";
        EXPECT_DOUBLE_EQ (l.timeoutSeconds, c.timeout) << c.bpm << " bpm";
    }
}

} // namespace
