// The two moments where the message thread acts on an ASSIST capture while the audio
// thread is writing it: a run restarted in the middle of a block, and a capture judged
// while the output guard restarts the processor. Built with ThreadSanitizer these also
// prove the accesses are synchronised; in any build they check the outcome.
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::mt19937 rng (5);

    std::atomic<int> requested { 0 }, entered { 0 }, finished { 0 };
    std::atomic<float> amplitude { 0.0f };
    std::thread audio ([&]
        {
        for (int block = 1;; ++block)
        {
            int wanted;
            while ((wanted = requested.load (std::memory_order_acquire)) >= 0 && wanted < block)
                std::this_thread::yield();
            if (wanted < 0)
                return;
            fill (buffer, rng, amplitude.load());
            entered.store (block, std::memory_order_release);
            p.processBlock (buffer, midi);
            finished.store (block, std::memory_order_release);
        } });
    auto runBlock = [&] (int block, float level, bool restartDuringIt)
    {
        amplitude = level;
        requested.store (block, std::memory_order_release);
        if (restartDuringIt)
        {
            while (entered.load (std::memory_order_acquire) < block)
                std::this_thread::yield();
            p.assistRun.startAssist();
        }
        while (finished.load (std::memory_order_acquire) < block)
            std::this_thread::yield();
    };

    int block = 0, landedInside = 0;
    for (int round = 0; round < 20; ++round)
    {
        p.assistRun.startAssist();
        runBlock (++block, 0.9f, false);
        ASSERT_EQ (p.assist.progress().count, blockSize);

        runBlock (++block, 0.1f, true);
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
    requested = -1;
    audio.join();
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

    struct Audio
    {
        OrvaneProcessor& p;
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;
        std::mt19937 rng { 11 };
        std::atomic<float> level { 0.0f };
        std::atomic<bool> poison { false };
        std::atomic<int> requested { 0 }, finished { 0 };
        std::thread thread;

        explicit Audio (OrvaneProcessor& processor)
            : p (processor)
            , thread ([this]
                  { run(); })
        {
        }
        ~Audio()
        {
            requested = -1;
            thread.join();
        }
        void run()
        {
            for (int block = 1;; ++block)
            {
                int wanted;
                while ((wanted = requested.load (std::memory_order_acquire)) >= 0 && wanted < block)
                    std::this_thread::yield();
                if (wanted < 0)
                    return;
                fill (buffer, rng, level.load());
                if (poison.load())
                    buffer.setSample (0, blockSize / 2, std::numeric_limits<float>::infinity());
                p.processBlock (buffer, midi);
                finished.store (block, std::memory_order_release);
            }
        }
        // Runs one block on the audio thread and waits for it to end.
        void block (float amplitude, bool poisoned)
        {
            level = amplitude;
            poison = poisoned;
            const int n = finished.load (std::memory_order_acquire) + 1;
            requested.store (n, std::memory_order_release);
            while (finished.load (std::memory_order_acquire) < n)
                std::this_thread::yield();
        }
    } audio (p);

    struct Inside
    {
        Audio& audio;
        unsigned long tripsBefore = 0, tripsAfter = 0;
        int countAfter = -1;
        bool called = false;
    } inside { audio };

    p.assist.judgementHookContext = &inside;
    p.assist.judgementHook = [] (void* context)
    {
        auto& in = *static_cast<Inside*> (context);
        in.called = true;
        in.tripsBefore = in.audio.p.outputGuard.tripCount;
        in.audio.block (0.1f, true);
        in.tripsAfter = in.audio.p.outputGuard.tripCount;
        in.countAfter = in.audio.p.assist.progress().count;
        // Loud blocks after the restart belong to no run.
        for (int i = 0; i < 4; ++i)
            in.audio.block (1.0f, false);
    };

    for (const bool loud : { false, true })
    {
        SCOPED_TRACE (loud ? "a full-scale capture" : "a quiet capture");
        p.assistRun.startAssist();
        while (! p.assistRun.captureComplete())
            audio.block (loud ? 1.0f : 0.1f, false);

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
