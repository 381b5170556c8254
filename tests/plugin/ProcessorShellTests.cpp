/*
 * Checks what a freshly made OrvaneProcessor reports about itself: which bus layouts it accepts,
 * its fixed name, MIDI, tail and editor answers, its one input and one output bus, and how the
 * assist_run parameter becomes run requests. Each test builds its own processor, so no state
 * passes between them. The last test relies on takeRunRequest clearing the pending request it
 * returns.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with exactly one input and one output bus, so each case tests a single pairing;
// a disabled set still takes up a bus slot.
juce::AudioProcessor::BusesLayout layoutOf (Set in, Set out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (ProcessorShell, OnlyStereoInToStereoOutIsAccepted)
{
    OrvaneProcessor p;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    // A default layout holds no buses at all, and it must be refused as well.
    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE (p.isBusesLayoutSupported (noBuses));
}

TEST (ProcessorShell, FixedAnswersAndBuses)
{
    OrvaneProcessor p;
    EXPECT_EQ (p.getName(), "Orvane");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    // The editor comes from the plug-in's entry (tested with the editor); a processor
    // made without it has none and says so.
    EXPECT_FALSE (p.hasEditor());
    EXPECT_EQ (p.createEditorIfNeeded(), nullptr);

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());

    // Latency is read after prepareToPlay, so any value set while preparing would show.
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (ProcessorShell, AssistRunRaisesOneRequestPerBurstAtOrAboveHalf)
{
    OrvaneProcessor p;
    auto* run = p.params.getParameter (orvane::ids::assistRun);

    // Values below 0.5 raise nothing.
    p.parameterChanged (orvane::ids::assistRun, 0.0f);
    p.parameterChanged (orvane::ids::assistRun, 0.49f);
    // NaN compares false against the 0.5 threshold, so it must not count as at or above half; a
    // width change of 1.0 must not be taken for the trigger either.
    p.parameterChanged (orvane::ids::assistRun, std::numeric_limits<float>::quiet_NaN());
    p.parameterChanged (orvane::ids::width, 1.0f);
    EXPECT_FALSE (p.assistRun.takeRunRequest());

    // A burst through the real parameter leaves one pending request.
    run->setValueNotifyingHost (1.0f);
    // Three changes, two of them at 1.0, leave a single request: takeRunRequest returns true once
    // and then false.
    run->setValueNotifyingHost (0.0f);
    run->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (p.assistRun.takeRunRequest());
    EXPECT_FALSE (p.assistRun.takeRunRequest());
}
