// Opens and closes the editor, web view and all, 50 times in a real window while
// audio runs on another thread, the way a user flicks a plug-in window open and shut
// during playback. It must not crash, must leave no host change gesture open, must
// not keep the web view's processes around, and its memory must level off.
//
// A framework application, because the web view's helper process is this same
// program started again. Without a display it reports the skip and exits with 77.
#include <juce_gui_extra/juce_gui_extra.h>

#include "WindowTestApp.h"
#include "editor/WebUiEditor.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int cycles = 50;
constexpr int skippedExitCode = 77;

// Resident memory of this process in kB.
long residentKb()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

// Processes in this process group other than this one: the web view's helpers.
int helperProcesses()
{
    int count = 0;
    const auto group = getpgrp();
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();
        if (! name.containsOnly ("0123456789") || name.getIntValue() == getpid())
            continue;
        // Fields after the command name, which is in parentheses and may hold spaces.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        // fields[0] state, [1] ppid, [2] pgrp
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].getIntValue() == group)
            ++count;
    }
    return count;
}

struct GestureBalance : juce::AudioProcessorListener
{
    std::array<std::atomic<int>, 32> open {};
    std::atomic<int> unmatchedEnds { 0 };
    std::atomic<int> begins { 0 };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        begins.fetch_add (1);
        open[(size_t) index].fetch_add (1);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (open[(size_t) index].fetch_sub (1) <= 0)
            unmatchedEnds.fetch_add (1);
    }
};

using window_test::EditorWindow;

juce::var event (const juce::String& bind, const juce::var& value)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("bind", bind);
    object->setProperty ("value", value);
    return juce::var (object);
}
} // namespace

class EditorCycleApp : public window_test::Application, private juce::Timer
{
public:
    EditorCycleApp()
        : window_test::Application ("orvane_editor_cycle_test")
    {
    }

    void initialise (const juce::String&) override
    {
        if (! hasDisplay())
        {
            std::puts ("skipped: no display (set DISPLAY or run under xvfb-run)");
            outcome = skippedExitCode;
            quit();
            return;
        }

        processor = std::make_unique<OrvaneProcessor>();
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        processor->addListener (&gestures);
        audioThread = std::thread ([this]
            { runAudio(); });
        startTimer (50);
    }

    void shutdown() override
    {
        stopTimer();
        window.reset();
        stopAudio = true;
        if (audioThread.joinable())
            audioThread.join();
        if (processor != nullptr)
            processor->removeListener (&gestures);
        processor.reset();

        if (outcome != skippedExitCode)
            outcome = report();
        std::fflush (stdout);
        setApplicationReturnValue (outcome);

        endOwnProcessGroup();
    }

private:
    void runAudio()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        std::mt19937 rng (5);
        std::normal_distribution<float> noise (0.0f, 0.1f);
        while (! stopAudio.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, noise (rng));
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        badSamples.fetch_add (1);
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (5)); // a block is about 10 ms of audio
        }
    }

    void timerCallback() override
    {
        if (window == nullptr)
        {
            editor = new WebUiEditor (processor->viewModel(), *processor);
            window = std::make_unique<EditorWindow> (editor);
            polls = 0;
            return;
        }

        // Wait for the web view and past the editor's page request, so every cycle
        // really starts the page's process.
        if (editor->getBrowser() == nullptr || editor->getElapsedMs() < WebUiEditor::Schedule::pageRequestMs + 500.0)
        {
            if (++polls > 600)
                return failAndQuit ("the editor never came up in cycle " + std::to_string (cycle));
            return;
        }

        helpersWhileOpen = std::max (helpersWhileOpen, helperProcesses());

        // Every other window closes in the middle of a drag: its gesture must still end.
        if (cycle % 2 == 1)
            editor->handleEvent (event ("width", 90 + cycle));

        window.reset();
        editor = nullptr;
        rss.push_back (residentKb());
        helpers.push_back (helperProcesses());

        if (++cycle == cycles)
        {
            stopTimer();
            // Give the last helpers a moment to leave before they are counted.
            juce::Timer::callAfterDelay (2000, [this]
                { finalHelpers = helperProcesses(); quit(); });
        }
    }

    void failAndQuit (const std::string& why)
    {
        std::printf ("FAILED: %s\n", why.c_str());
        failures.push_back (why);
        stopTimer();
        quit();
    }

    int report()
    {
        auto check = [this] (bool ok, const std::string& what)
        {
            std::printf ("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
            if (! ok)
                failures.push_back (what);
        };

        check (cycle == cycles, std::to_string (cycle) + " of " + std::to_string (cycles) + " open-close cycles");
        check (blocks.load() > 0, std::to_string (blocks.load()) + " audio blocks processed meanwhile");
        check (badSamples.load() == 0, "every output sample finite");
        check (gestures.begins.load() >= cycles / 2, std::to_string (gestures.begins.load()) + " gestures began");
        check (gestures.unmatchedEnds.load() == 0, "no gesture ended without a begin");
        int open = 0;
        for (const auto& g : gestures.open)
            open += g.load();
        check (open == 0, std::to_string (open) + " gestures left open");

        if (rss.size() == (size_t) cycles)
        {
            const long half = cycles / 2;
            const long firstGrowth = rss[(size_t) half - 1] - rss[0];
            const long lastGrowth = rss[(size_t) cycles - 1] - rss[(size_t) half];
            std::printf ("resident memory: %ld kB after the first close, %ld kB after the last; growth %ld kB over cycles 1-%ld, %ld kB over cycles %ld-%d\n",
                rss.front(), rss.back(), firstGrowth, half, lastGrowth, half + 1, cycles);
            // Warm-up fills caches in the first half; a leak keeps growing in the second.
            check (lastGrowth <= std::max (firstGrowth, 0L) + 32 * 1024, "memory levels off");
            std::printf ("web view helper processes: up to %d while open; after each close first %d, last %d; after settling %d\n",
                helpersWhileOpen, helpers.front(), helpers.back(), finalHelpers);
            // Without them the cycles would not have exercised the web view at all.
            check (helpersWhileOpen > 0, "the web view's helper process ran while the editor was open");
            check (finalHelpers <= helpers.front() + 2, "web view helpers do not pile up");
        }
        return failures.empty() ? 0 : 1;
    }

    std::unique_ptr<OrvaneProcessor> processor;
    GestureBalance gestures;
    std::unique_ptr<EditorWindow> window;
    WebUiEditor* editor = nullptr; // owned by the window
    std::thread audioThread;
    std::atomic<bool> stopAudio { false };
    std::atomic<long> blocks { 0 }, badSamples { 0 };
    int cycle = 0, polls = 0, finalHelpers = -1, helpersWhileOpen = 0, outcome = 0;
    std::vector<long> rss;
    std::vector<int> helpers;
    std::vector<std::string> failures;
};

int main (int argc, char* argv[])
{
    return window_test::run<EditorCycleApp> (argc, argv);
}
