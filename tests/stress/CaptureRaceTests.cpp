// The two moments where the message thread acts on an ASSIST capture while the audio
// thread is writing it: a run restarted in the middle of a block, and a capture judged
// while the output guard restarts the processor. Built with ThreadSanitizer these also
// prove the accesses are synchronised; in any build they check the outcome.
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>

namespace
{
constexpr double rate = 48000.0;

void fill (juce::AudioBuffer<float>& buffer, std::mt19937& rng, float amplitude)
{
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * unit (rng));
}

void prepare (OrvaneProcessor& p, int blockSize)
{
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);
}

// An audio thread that plays one block when the test asks for it: the test decides
// what each block carries (`fillBlock`, run on the audio thread) and may act while
// the block is running.
class SteppedAudioThread
{
public:
    using Fill = std::function<void (juce::AudioBuffer<float>&)>;

    SteppedAudioThread (OrvaneProcessor& processor, int blockSize, Fill fillBlock)
        : p (processor)
        , buffer (2, blockSize)
        , fill (std::move (fillBlock))
        , thread ([this]
              { run(); })
    {
    }

    ~SteppedAudioThread()
    {
        requested = -1;
        thread.join();
    }

    // Asks for the next block and returns its number without waiting for it.
    int begin()
    {
        const int n = requested.load (std::memory_order_relaxed) + 1;
        requested.store (n, std::memory_order_release);
        return n;
    }

    // Returns once block n has been filled and handed to the processor.
    void waitUntilRunning (int n) const
    {
        while (entered.load (std::memory_order_acquire) < n)
            std::this_thread::yield();
    }

    void waitUntilFinished (int n) const
    {
        while (finished.load (std::memory_order_acquire) < n)
            std::this_thread::yield();
    }

    // Plays one block and waits for it to end.
    void play() { waitUntilFinished (begin()); }

private:
    void run()
    {
        for (int block = 1;; ++block)
        {
            int wanted;
            while ((wanted = requested.load (std::memory_order_acquire)) >= 0 && wanted < block)
                std::this_thread::yield();
            if (wanted < 0)
                return;
            fill (buffer);
            entered.store (block, std::memory_order_release);
            p.processBlock (buffer, midi);
            finished.store (block, std::memory_order_release);
        }
    }

    OrvaneProcessor& p;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    Fill fill;
    std::atomic<int> requested { 0 }, entered { 0 }, finished { 0 };
    std::thread thread; // last: starts once everything it uses exists
};
} // namespace

// A block of the old run that is still capturing when the run restarts must not
// carry its count or peak into the new one: after the restart and that one block the
// new run holds either nothing (the block began before the restart) or that block
// alone (it began after), never the two runs' samples together.
TEST (CaptureRace, RestartInTheMiddleOfABlockStartsTheNewRunFromZero)
{
    constexpr int blockSize = 1 << 18; // long enough to be mid-capture when the restart lands
    OrvaneProcessor p;
    prepare (p, blockSize);
    std::mt19937 rng (5);
    std::atomic<float> amplitude { 0.0f };
    SteppedAudioThread audio (p, blockSize, [&] (juce::AudioBuffer<float>& buffer)
        { fill (buffer, rng, amplitude.load()); });
    auto runBlock = [&] (float level, bool restartDuringIt)
    {
        amplitude = level;
        const int block = audio.begin();
        if (restartDuringIt)
        {
            audio.waitUntilRunning (block);
            p.assistRun.startAssist();
        }
        audio.waitUntilFinished (block);
    };

    int landedInside = 0;
    for (int round = 0; round < 20; ++round)
    {
        p.assistRun.startAssist();
        runBlock (0.9f, false);
        ASSERT_EQ (p.assist.progress().count, blockSize);

        runBlock (0.1f, true);
        const auto after = p.assist.progress();
        if (after.count == 0)
        {
            ++landedInside;
            EXPECT_EQ (after.peak, 0.0f) << "round " << round;
        }
        else
        {
            EXPECT_EQ (after.count, blockSize) << "round " << round << ": the old run's count survived the restart";
            EXPECT_LE (after.peak, 0.1f) << "round " << round << ": the old run's peak survived the restart";
        }
    }
    // Not asserted (it depends on scheduling), but the test is only worth its time
    // when the restart really lands inside blocks.
    std::printf ("the restart found the capture empty after its block in %d of 20 rounds\n", landedInside);
}

// The guard's restart ends a capture; a judgement running at that moment must judge
// one capture: the one it found (the answer or full scale) or the cleared one (under a
// second captured, with the host stopped: timed out). Never a mix, such as the count
// of the one and the emptied samples or peak of the other, which would read as silence.
TEST (CaptureRace, GuardRestartDuringAJudgementJudgesOneCapture)
{
    constexpr int blockSize = 64; // short blocks: while poisoned, the guard restarts many times per judgement
    OrvaneProcessor p;
    prepare (p, blockSize);
    p.assistRun.setHostPlaying (false);
    p.assistRun.setHostTempo (480.0); // a 4 s capture: the judgement below comes before it is complete

    std::atomic<bool> stop { false }, poison { false };
    std::atomic<float> level { 0.1f };
    std::atomic<long> trips { 0 }, blocks { 0 };
    std::thread audio ([&]
        {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::mt19937 rng (9);
        while (! stop.load())
        {
            fill (buffer, rng, level.load());
            if (poison.load())
                // NaN: a block captured just before the judgement stops the capture
                // raises neither the peak nor the silence test's verdict.
                buffer.setSample (1, 3, std::numeric_limits<float>::quiet_NaN());
            const auto before = p.outputGuard.tripCount;
            p.processBlock (buffer, midi);
            if (p.outputGuard.tripCount != before)
                trips.fetch_add (1);
            blocks.fetch_add (1);
        } });

    int judged = 0, cleared = 0;
    for (int round = 0; round < 40; ++round)
    {
        const bool loud = round % 2 == 1; // every other capture reaches full scale
        poison = false;
        level = loud ? 1.0f : 0.1f;
        // A poisoned block still in flight would end the next capture as soon as it starts.
        const long settled = blocks.load() + 2;
        while (blocks.load() < settled)
            std::this_thread::yield();
        p.assistRun.startAssist();
        while (p.assist.progress().count < 3 * (int) rate)
            std::this_thread::yield();

        const long tripsBefore = trips.load();
        poison = true; // from the next block on, every block restarts the processor
        const auto verdict = p.assistRun.finish();
        if (verdict.result.status == kr::AssistEngine::timedOut)
            ++cleared;
        else
        {
            ++judged;
            EXPECT_EQ (verdict.result.status, kr::AssistEngine::answered) << "round " << round << ": the judgement mixed two captures";
            EXPECT_EQ (verdict.fullScale, loud) << "round " << round << ": the judgement mixed two captures";
        }
        while (trips.load() == tripsBefore)
            std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_GT (judged, 0);
    std::printf ("%d judgements saw the capture, %d saw it cleared\n", judged, cleared);
}

// The same moment made certain: a hook in the judgement, after it has taken the
// capture's count and peak and before it reads the samples, has the audio thread run
// a block that trips the guard (which restarts the processor at the unchanged rate)
// and waits for that block to end. The judgement must still judge its own run: a
// quiet capture gets the answer, a full-scale one is reported as full scale. Were the
// restart to clear the samples, or the judgement to read the count again, both would
// read as silence.
TEST (CaptureRace, GuardRestartInsideAJudgementLeavesItsCaptureIntact)
{
    constexpr int blockSize = 512;
    OrvaneProcessor p;
    prepare (p, blockSize);
    p.assistRun.setHostTempo (480.0); // a 4 s capture

    std::mt19937 rng (11);
    std::atomic<float> level { 0.0f };
    std::atomic<bool> poison { false };
    SteppedAudioThread audio (p, blockSize, [&] (juce::AudioBuffer<float>& buffer)
        {
        fill (buffer, rng, level.load());
        if (poison.load())
            buffer.setSample (0, blockSize / 2, std::numeric_limits<float>::infinity()); });
    // Runs one block on the audio thread and waits for it to end.
    const std::function<void (float, bool)> block = [&] (float amplitude, bool poisoned)
    {
        level = amplitude;
        poison = poisoned;
        audio.play();
    };

    struct Inside
    {
        OrvaneProcessor& p;
        const std::function<void (float, bool)>& block;
        unsigned long tripsBefore = 0, tripsAfter = 0;
        int countAfter = -1;
        bool called = false;
    } inside { p, block };

    p.assist.judgementHookContext = &inside;
    p.assist.judgementHook = [] (void* context)
    {
        auto& in = *static_cast<Inside*> (context);
        in.called = true;
        in.tripsBefore = in.p.outputGuard.tripCount;
        in.block (0.1f, true);
        in.tripsAfter = in.p.outputGuard.tripCount;
        in.countAfter = in.p.assist.progress().count;
        // Loud blocks after the restart belong to no run.
        for (int i = 0; i < 4; ++i)
            in.block (1.0f, false);
    };

    for (const bool loud : { false, true })
    {
        SCOPED_TRACE (loud ? "a full-scale capture" : "a quiet capture");
        p.assistRun.startAssist();
        while (! p.assistRun.captureComplete())
            block (loud ? 1.0f : 0.1f, false);

        inside.called = false;
        inside.countAfter = -1;
        const auto verdict = p.assistRun.finish();
        ASSERT_TRUE (inside.called);
        // The restart landed inside the judgement and cleared the capture's progress.
        EXPECT_EQ (inside.tripsAfter, inside.tripsBefore + 1);
        EXPECT_EQ (inside.countAfter, 0);
        EXPECT_EQ (verdict.result.status, kr::AssistEngine::answered) << "the judgement read the restarted capture instead of its own";
        EXPECT_EQ (verdict.fullScale, loud) << "the judgement read the restarted capture's peak";
    }
}
