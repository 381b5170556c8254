#pragma once

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The harness's own per-sample or per-byte loops stay out of the coverage the fuzzer
// steers by: it would learn nothing from them, and their comparison hooks would cost
// more than the work under test.
#define ORVANE_FUZZ_UNSTEERED __attribute__ ((no_sanitize ("coverage")))

// Shared by the fuzz programs: the framework set up once with this thread as the
// message thread, a processor that lives for the whole run, and the checks that
// must hold after any input.
namespace fuzz_support
{
// Never shut down: libFuzzer ends the process with exit(), and the framework's own
// statics may already be gone by the time a static initialiser would be destroyed.
inline void initialiseFramework()
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
}

// Stops the run with a message libFuzzer records next to the input that caused it.
[[noreturn]] inline void fail (const char* what, const juce::String& detail = {})
{
    std::fprintf (stderr, "INVARIANT BROKEN: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

inline juce::String idOf (juce::AudioProcessorParameter* p)
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
        return withId->paramID;
    return {};
}

// Every parameter's normalised value, in layout order.
inline std::vector<float> snapshot (juce::AudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}

inline bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// Whatever arrived, every parameter holds a finite value inside its range, and the
// lock-free plain value the audio thread reads agrees with it.
inline void checkParametersSound (OrvaneProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;
        const auto v = ranged->getValue();
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            fail ("normalised value outside 0...1 for", ranged->paramID + " = " + juce::String (v));

        const auto plain = p.params.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite (plain) || plain < range.start || plain > range.end)
            fail ("plain value outside its range for", ranged->paramID + " = " + juce::String (plain));
    }
}

// Parameters away from their defaults, so that a change and a reset to defaults both show.
inline void setBaseline (OrvaneProcessor& p)
{
    const std::pair<const char*, float> plain[] = {
        { "width", 150.0f },
        { "monoBelow", 80.0f },
        { "safe", 0.0f },
        { "output", -3.5f },
        { "trim_low", -10.0f },
        { "trim_mid", 7.0f },
        { "trim_high", 20.0f },
        { "audition", 1.0f },
        { "auto_match", 0.0f },
        { "assist_intensity", 2.0f },
        { "assist_run", 0.0f },
        { "tuneOn", 0.0f },
        { "tuneKey", 3.0f },
        { "pitch", 1.0f },
    };
    for (const auto& [id, value] : plain)
    {
        auto* param = p.params.getParameter (id);
        if (param == nullptr)
            fail ("missing parameter", id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
}

// Back to the given parameters, an idle ASSIST and no host tempo, so that one input
// leaves nothing behind for the next.
inline void resetForInput (OrvaneProcessor& p, const juce::ValueTree& parameters)
{
    p.params.replaceState (parameters.createCopy());
    p.assistRun.returnToIdle();
}
} // namespace fuzz_support
