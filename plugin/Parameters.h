#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/EngineParams.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"

#include <array>
#include <atomic>

namespace kr
{
// The processor's parameters as typed objects, made from the table once the
// parameter state holds them. Reading is lock-free and allocation-free, so the
// audio thread takes its settings from here.
class Parameters
{
public:
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    // Every parameter of the table, in its order.
    static Layout makeLayout();

    // The state must have been made from makeLayout().
    explicit Parameters (juce::AudioProcessorValueTreeState& state);

    juce::AudioParameterFloat& width;
    juce::AudioParameterFloat& monoBelow;
    juce::AudioParameterBool& safe;
    juce::AudioParameterFloat& output;
    juce::AudioParameterFloat& trimLow;
    juce::AudioParameterFloat& trimMid;
    juce::AudioParameterFloat& trimHigh;
    juce::AudioParameterChoice& audition;
    juce::AudioParameterBool& autoMatch;
    juce::AudioParameterChoice& assistIntensity;
    juce::AudioParameterBool& assistRun;
    juce::AudioParameterBool& tuneOn;
    juce::AudioParameterChoice& tuneKey;
    juce::AudioParameterChoice& pitch;

    juce::RangedAudioParameter& operator[] (Param p) const { return *all[(size_t) p]; }

    // The parameter as its own class; null when it is of another kind.
    juce::AudioParameterFloat* asFloat (Param p) const { return floats[(size_t) p]; }
    juce::AudioParameterBool* asBool (Param p) const { return bools[(size_t) p]; }
    juce::AudioParameterChoice* asChoice (Param p) const { return choices[(size_t) p]; }

    // The choice texts of a choice parameter, null for the others.
    const juce::StringArray* choicesOf (Param p) const { return choices[(size_t) p] != nullptr ? &choices[(size_t) p]->choices : nullptr; }

    // The plain value as the state holds it (percent, Hz or dB; 0 or 1; the
    // index), read lock-free.
    float plain (Param p) const noexcept { return raw[(size_t) p]->load (std::memory_order_relaxed); }

    // The engine's settings at the current values; a value that is not a number
    // plays as its default. ASSIST's flag is not a parameter and is left off.
    stereo::EngineParams snapshot() const noexcept;

    // Every parameter's plain value; a value that is not a number reads as its
    // default, and assist_run as off.
    Settings settings() const noexcept;

    // Sets one parameter to a plain value in a change gesture of its own, as a host
    // records a user's move. Message thread only.
    void setWithGesture (Param p, float plain);

    // Sets every parameter but assist_run to the setting, each at exactly the normalised
    // value its plain value maps to. A parameter whose plain value changes moves in a
    // change gesture of its own, so a host recording automation gets only real moves; one
    // whose plain value stays but sits off that exact place (a switch a host left at 0.6)
    // is put there without a gesture.
    void apply (const Settings& s);

    // Puts every parameter whose normalised value sits off the exact place of its plain
    // value there, without a gesture: after a restore the host reads back exactly what
    // the saved plain values map to. A value that is not a number is left as it is.
    void settle();

    // The band centres TUNE, KEY and PITCH give now.
    std::array<double, 10> bandCentres() const noexcept;

private:
    std::array<juce::RangedAudioParameter*, numParams> all {};
    std::array<juce::AudioParameterFloat*, numParams> floats {};
    std::array<juce::AudioParameterBool*, numParams> bools {};
    std::array<juce::AudioParameterChoice*, numParams> choices {};
    std::array<std::atomic<float>*, numParams> raw {};

    JUCE_DECLARE_NON_COPYABLE (Parameters)
};
} // namespace kr
