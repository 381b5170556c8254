// Every thread a host uses, at once: the audio thread processing without pause, the
// message thread running the processor's run cycle, ASSIST runs, the editor's tick
// and state save and restore, and a third thread automating parameters. Built with
// ThreadSanitizer this proves the shared state is properly synchronised; in any build
// it checks the audio stays sound and the gestures stay balanced.
#include "editor/WebUiEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace
{
juce::var event (const juce::String& bind, const juce::var& value)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("bind", bind);
    object->setProperty ("value", value);
    return juce::var (object);
}

// Gesture begins and ends per parameter, from whichever thread reports them.
struct GestureBalance : juce::AudioProcessorListener
{
    std::array<std::atomic<int>, 32> open {};
    std::atomic<int> unmatchedEnds { 0 };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        open[(size_t) index].fetch_add (1);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (open[(size_t) index].fetch_sub (1) <= 0)
            unmatchedEnds.fetch_add (1);
    }
};

struct AudioThreadReport
{
    std::atomic<long> blocks { 0 };
    std::atomic<long> badSamples { 0 }; // non-finite or beyond the guard's limit
    // Clean blocks right after a burst that the guard silenced again: a restart that left
    // the blow-up in some state. (Silence alone proves nothing: the automation may have
    // set DIFF with no side left, which is silent by design.)
    std::atomic<long> trippedAfterBurst { 0 };
};

void runAudio (OrvaneProcessor& p, std::atomic<bool>& stop, AudioThreadReport& report)
{
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    bool lastWasBurst = false;

    while (! stop.load (std::memory_order_relaxed))
    {
        const long n = report.blocks.load (std::memory_order_relaxed);
        const bool burst = n % 997 == 500; // trips the output guard, which re-prepares on this thread
        for (int i = 0; i < blockSize; ++i)
        {
            const float m = noise (rng), s = noise (rng);
            buffer.setSample (0, i, m + s);
            buffer.setSample (1, i, m - s);
        }
        if (burst)
            buffer.setSample (0, blockSize / 2, std::numeric_limits<float>::quiet_NaN());

        const auto tripsBefore = p.outputGuard.tripCount;
        p.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = buffer.getSample (ch, i);
                if (! std::isfinite (x) || std::abs (x) > 1000.0f)
                    report.badSamples.fetch_add (1, std::memory_order_relaxed);
            }
        if (lastWasBurst && ! burst && p.outputGuard.tripCount != tripsBefore)
            report.trippedAfterBurst.fetch_add (1, std::memory_order_relaxed);
        lastWasBurst = burst;
        report.blocks.fetch_add (1, std::memory_order_relaxed);
    }
}

void runAutomation (OrvaneProcessor& p, std::atomic<bool>& stop, std::atomic<long>& moves)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto& all = p.getParameters();

    while (! stop.load (std::memory_order_relaxed))
    {
        auto* param = all[(int) (rng() % (unsigned) all.size())];
        // "assist_run" too: a host may switch it on, which requests a run.
        param->beginChangeGesture();
        param->setValueNotifyingHost (unit (rng));
        param->endChangeGesture();
        moves.fetch_add (1, std::memory_order_relaxed);
        std::this_thread::yield();
    }
}
} // namespace

TEST (ThreadStress, AudioMessageAndAutomationThreadsTogether)
{
    OrvaneProcessor p;
    double clockMs = 0.0; // message thread only
    p.assistRun.setClock ([&clockMs]
        { return clockMs; });
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    p.assistRun.setHostTempo (480.0); // the shortest capture, so that runs finish between the bursts

    GestureBalance gestures;
    p.addListener (&gestures);

    AudioThreadReport audio;
    std::atomic<long> moves { 0 };
    std::atomic<bool> stop { false };
    long scripts = 0, meterCalls = 0, answers = 0;

    {
        // An editor as the host opens it, with its page calls recorded instead of sent;
        // its schedule runs on the run cycle's clock.
        auto openEditor = [&]
        {
            auto e = std::make_unique<WebUiEditor> (p.viewModel(), p, [&]
                { return clockMs; });
            e->evaluate = [&] (const juce::String& js)
            {
                ++scripts;
                if (js.startsWith ("if(window.KR&&KR.setMeters)"))
                    ++meterCalls;
            };
            e->openUrl = [] (const juce::URL&) {};
            e->openFile = [] (const juce::File&) {};
            return e;
        };
        auto editor = openEditor();

        std::thread audioThread (runAudio, std::ref (p), std::ref (stop), std::ref (audio));
        std::thread hostThread (runAutomation, std::ref (p), std::ref (stop), std::ref (moves));

        std::mt19937 rng (3);
        const int lastAnswerCount = p.assistRun.status().answerCount;
        // Enough rounds for every path to overlap the other threads many times; the
        // loop also waits until both other threads have really been running.
        // Each round is one tick of the processor's 100 ms timer; the message thread
        // keeps pace with the audio (about 19 blocks of 256 samples per 100 ms at
        // 48 kHz), so that captures fill as they would in a session.
        for (int round = 0; round < 2000; ++round)
        {
            while (audio.blocks.load() < 19L * round)
                std::this_thread::yield();
            clockMs += 100.0;
            p.runCycleTick();
            editor->timerCallback();

            // Phases of 200 rounds (20 s on the run cycle's clock): in quiet ones a run
            // is left alone until it answers or times out; in busy ones runs are started
            // and cancelled at random.
            const bool busy = (round / 200) % 2 == 1;
            if (! busy && p.assistRun.status().state == kr::AssistRun::State::idle)
                editor->handleEvent (event ("assist.run", 0));

            switch (rng() % 16)
            {
                case 0:
                    if (busy) editor->handleEvent (event ("assist.run", 0));
                    break;
                case 1:
                    if (busy) editor->handleEvent (event ("assist.cancel", 0));
                    break;
                case 2:
                    if (busy) p.assistRun.startAssist();
                    break;
                case 3: editor->handleEvent (event ("width", (int) (rng() % 221))); break;
                case 4: editor->handleEvent (event ("output", -3.5)); break;
                case 5: editor->handleEvent (event ("audition", "mono")); break;
                case 6: editor->handleEvent (event ("tune.key", (int) (rng() % 12))); break;
                case 7:
                {
                    juce::MemoryBlock state;
                    p.getStateInformation (state);
                    p.setStateInformation (state.getData(), (int) state.getSize());
                    break;
                }
                case 8:
                    // Now and then the host closes and reopens the window.
                    if (rng() % 4 == 0)
                    {
                        editor.reset();
                        editor = openEditor();
                    }
                    break;
                case 9: editor->handleEvent (event ("page.ready", 1)); break; // the page (re)loaded
                default: break;
            }
        }
        answers = p.assistRun.status().answerCount - lastAnswerCount;

        stop = true;
        hostThread.join();
        audioThread.join();
    }
    p.removeListener (&gestures);

    EXPECT_EQ (audio.badSamples.load(), 0) << "the output guard let a bad sample through";
    EXPECT_EQ (audio.trippedAfterBurst.load(), 0) << "clean audio after a burst was silenced again";
    EXPECT_GT (p.outputGuard.tripCount, 0u) << "the bursts never reached the guard";
    EXPECT_GT (answers, 0) << "no ASSIST run ever finished";
    EXPECT_GT (meterCalls, 0);
    EXPECT_GT (scripts, meterCalls);

    EXPECT_EQ (gestures.unmatchedEnds.load(), 0);
    for (size_t i = 0; i < gestures.open.size(); ++i)
        EXPECT_EQ (gestures.open[i].load(), 0) << "gesture left open on parameter " << i;
}
