#include "assist/AssistEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using kr::AssistEngine;

// Stands in for the processor's answer function and records what it was given.
struct RecordingAnswer
{
    int calls = 0;
    AssistEngine::Capture seen {};

    AssistEngine::Result operator() (const AssistEngine::Capture& c)
    {
        ++calls;
        seen = c;
        return { AssistEngine::answered, 123.0f };
    }
};

class Judge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.prepare (48000.0);
        startCapture();
    }

    void startCapture()
    {
        engine.resetCapture();
        engine.capturing.store (true, std::memory_order_release);
    }

    // Feeds `seconds` of a constant value on both channels, with an optional
    // single different sample at its start.
    void feedConstant (double seconds, float value, float first)
    {
        const int total = static_cast<int> (seconds * 48000.0);
        std::vector<float> block (480, value);
        for (int done = 0; done < total; done += 480)
        {
            block[0] = done == 0 ? first : value;
            engine.captureBlock (block.data(), block.data(), std::min (480, total - done));
        }
    }
    void feedConstant (double seconds, float value) { feedConstant (seconds, value, value); }

    AssistEngine engine;
    RecordingAnswer answerFn;
};

TEST_F (Judge, DigitalSilenceIsNoSignalNotAnAnswer)
{
    feedConstant (2.0, 0.0f);
    const auto r = engine.judge (answerFn);
    EXPECT_EQ (r.status, AssistEngine::noSignal);
    EXPECT_EQ (r.width, 0.0f);
    EXPECT_EQ (answerFn.calls, 0);
}

TEST_F (Judge, EmptyCaptureIsNoSignal)
{
    EXPECT_EQ (engine.judge (answerFn).status, AssistEngine::noSignal);
    EXPECT_EQ (answerFn.calls, 0);
}

TEST_F (Judge, SilenceThresholdAtMinus50Db)
{
    struct Case
    {
        float amplitude;
        int status;
    };
    // A constant amplitude a on both channels has a level of 20 log10(a).
    const Case cases[] = { { 0.0031f, AssistEngine::noSignal }, // -50.2 dB
        { 0.0032f, AssistEngine::answered } }; // -49.9 dB
    for (const auto& c : cases)
    {
        startCapture();
        feedConstant (1.0, c.amplitude);
        EXPECT_EQ (engine.judge (answerFn).status, c.status) << c.amplitude;
    }
}

// Ten seconds of silence around one loud sample average below -50 dB, so the
// full-scale test must come before the silence test.
TEST_F (Judge, FullScaleSampleIsReportedAndNeverJudgedSilent)
{
    struct Case
    {
        float sample;
        int status;
    };
    const Case cases[] = { { 0.999f, AssistEngine::fullScale }, { -1.0f, AssistEngine::fullScale },
        { 4.0f, AssistEngine::fullScale }, { 0.9989f, AssistEngine::noSignal } };
    for (const auto& c : cases)
    {
        startCapture();
        feedConstant (10.0, 0.0f, c.sample);
        const auto r = engine.judge (answerFn);
        EXPECT_EQ (r.status, c.status) << c.sample;
        EXPECT_EQ (r.width, 0.0f) << c.sample;
    }
    EXPECT_EQ (answerFn.calls, 0);
}

TEST_F (Judge, StopsTheCaptureAndHandsOverTheCountedSamples)
{
    feedConstant (1.0, 0.5f);
    const auto r = engine.judge (answerFn);

    EXPECT_FALSE (engine.capturing.load());
    EXPECT_EQ (r.status, AssistEngine::answered);
    EXPECT_EQ (r.width, 123.0f);
    ASSERT_EQ (answerFn.calls, 1);
    EXPECT_EQ (answerFn.seen.mid, engine.captureMid.data());
    EXPECT_EQ (answerFn.seen.power, engine.capturePower.data());
    EXPECT_EQ (answerFn.seen.count, 48000);
    EXPECT_EQ (answerFn.seen.sampleRate, 48000.0);

    // A block after judging no longer appends.
    std::vector<float> block (16, 0.5f);
    engine.captureBlock (block.data(), block.data(), 16);
    EXPECT_EQ (engine.progress().count, 48000);
}

// The level is the mean over the captured samples only: one second at -40 dB
// averaged over the whole 14 s buffer would read -51.5 dB and be called silent.
TEST_F (Judge, LevelIsMeasuredOverTheCapturedSamplesOnly)
{
    feedConstant (1.0, 0.01f);
    EXPECT_EQ (engine.judge (answerFn).status, AssistEngine::answered);
}

// The buffers keep an earlier run's samples; only the count marks what is valid.
TEST_F (Judge, StaleSamplesOfAnEarlierRunDoNotCount)
{
    feedConstant (3.0, 0.5f);
    startCapture();
    feedConstant (1.0, 0.0f);
    EXPECT_EQ (engine.judge (answerFn).status, AssistEngine::noSignal);
}

TEST_F (Judge, SingleSampleIsItsOwnMean)
{
    feedConstant (1.0 / 48000.0, 0.1f); // -20 dB
    EXPECT_EQ (engine.judge (answerFn).status, AssistEngine::answered);
    EXPECT_EQ (answerFn.seen.count, 1);
}

TEST_F (Judge, CountBeyondTheBufferIsClampedToItsSize)
{
    feedConstant (1.0, 0.5f);
    engine.setProgress ({ 1 << 30, 0.5f });
    engine.judge (answerFn);
    EXPECT_EQ (answerFn.seen.count, 672000);
}

// The full-scale path as the processor runs it: judged fullScale, then the
// answer law called directly.
TEST_F (Judge, FullScaleCaptureStillGetsTheAnswerLawsWidth)
{
    feedConstant (1.0, 0.3f, 1.0f);
    kr::AnswerInputs in;
    for (int i = 0; i < 10; ++i)
    {
        in.centres[i] = 31.25 * (1 << i);
        in.midEnergy[i] = in.sideEnergy[i] = 1.0;
    }
    in.marginChoice = 2.0f;
    auto law = [&in] (const AssistEngine::Capture&)
    { return kr::answerLaw (in); };

    ASSERT_EQ (engine.judge (law).status, AssistEngine::fullScale);
    const auto direct = kr::answerLaw (in);
    EXPECT_EQ (direct.status, AssistEngine::answered);
    EXPECT_EQ (direct.width, 100.0f);
}

} // namespace
