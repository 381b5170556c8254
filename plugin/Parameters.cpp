/*
 * Builds the framework parameters from the table and gives the rest of the plug-in typed,
 * lock-free access to them. makeLayout creates one parameter per table row, each wrapped so hosts
 * get the shared texts. Once the value-tree state holds them, the constructor looks each one up by
 * identifier and caches its object, its kind-specific pointer and its raw atomic value. snapshot
 * and settings read those atomics with NaN replaced by defaults. setWithGesture, apply and settle
 * write through the parameter objects so hosts hear of every change.
 */
#include "plugin/Parameters.h"
#include "plugin/ParameterText.h"

#include <cmath>

namespace kr
{
namespace
{
// Keeps table order, so a stored choice index is the index of its text in the table.
juce::StringArray textsOf (const ParamSpec& s)
{
    juce::StringArray texts;
    for (const auto* text : s.choices)
        texts.add (text);
    return texts;
}

// Logarithmic with legal values on whole steps; single precision on purpose, since
// the normalised positions hosts store depend on it.
juce::NormalisableRange<float> logarithmicRange (const ParamSpec& s)
{
    // The step is captured, so legal values follow the row's own step; with step 1, t = 0.5 lands
    // on 89.44, which rounds to 89.
    const float step = s.step;
    return { s.minimum, s.maximum,
        [] (float start, float end, float t)
        { return start * std::pow (end / start, juce::jlimit (0.0f, 1.0f, t)); },
        [] (float start, float end, float v)
        { return juce::jlimit (0.0f, 1.0f, std::log (std::max (v, start) / start) / std::log (end / start)); },
        [step] (float, float, float v)
        { return std::round (v / step) * step; } };
}

// A parameter that speaks the table's texts to hosts: what a generic control or an
// automation lane shows, and what typing there means. A text that cannot be read
// leaves the value where it was.
template<typename Base>
class Texted final : public Base
{
public:
    // The Param comes first; every other argument goes unchanged to the framework parameter's
    // constructor.
    template<typename... Args>
    explicit Texted (Param p, Args&&... args)
        : Base (std::forward<Args> (args)...)
        , param (p)
    {
    }

    // The normalised value is converted through the parameter's own range, so the text shows the
    // value hosts actually get; a maximum length of zero or less means no limit.
    juce::String getText (float normalised, int maximumLength) const override
    {
        const auto text = juce::String::fromUTF8 (valueText (param, this->convertFrom0to1 (normalised)).c_str());
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    }

    // An unreadable text returns the current normalised value, so a host applying it changes
    // nothing.
    float getValueForText (const juce::String& text) const override
    {
        if (const auto plain = parseValue (param, text.toStdString()))
            return this->convertTo0to1 (*plain);
        return static_cast<const juce::AudioProcessorParameter&> (*this).getValue();
    }

private:
    const Param param;
};

// A switch is on by default when its default is at least 0.5, and a choice default is truncated to
// an index. A number gets a logarithmic range or a linear one; in both cases the unit becomes the
// host-visible label.
std::unique_ptr<juce::RangedAudioParameter> makeParameter (Param p)
{
    const auto& s = spec (p);
    const juce::ParameterID id { s.id, s.versionHint };
    switch (s.kind)
    {
        case ParamKind::toggle:
            return std::make_unique<Texted<juce::AudioParameterBool>> (p, id, s.name, s.defaultValue >= 0.5f);
        case ParamKind::choice:
            return std::make_unique<Texted<juce::AudioParameterChoice>> (p, id, s.name, textsOf (s), (int) s.defaultValue);
        case ParamKind::number:
        default:
            break;
    }
    // In the linear case the step becomes the range's interval, so a step of 0 leaves the range
    // continuous.
    const auto range = s.scale == Scale::logarithmic ? logarithmicRange (s)
                                                     : juce::NormalisableRange<float> { s.minimum, s.maximum, s.step };
    return std::make_unique<Texted<juce::AudioParameterFloat>> (p, id, s.name, range, s.defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (s.unit));
}

// The requested type must match the row's kind: Param::width must be asked for as
// AudioParameterFloat, Param::safe as AudioParameterBool.
template<typename Type>
Type& find (juce::AudioProcessorValueTreeState& state, Param p)
{
    auto* typed = dynamic_cast<Type*> (state.getParameter (spec (p).id));
    jassert (typed != nullptr); // the state was not made from makeLayout()
    return *typed;
}
} // namespace

// Adds rows in index order, which makes host order equal to the Param enum's order.
Parameters::Layout Parameters::makeLayout()
{
    Layout layout;
    for (int i = 0; i < numParams; ++i)
        layout.add (makeParameter ((Param) i));
    return layout;
}

// For a state built by makeLayout, exactly one of the three kind pointers is set per row and the
// other two stay null. The raw atomics are what plain reads on the audio thread without locks.
Parameters::Parameters (juce::AudioProcessorValueTreeState& state)
    : width (find<juce::AudioParameterFloat> (state, Param::width))
    , monoBelow (find<juce::AudioParameterFloat> (state, Param::monoBelow))
    , safe (find<juce::AudioParameterBool> (state, Param::safe))
    , output (find<juce::AudioParameterFloat> (state, Param::output))
    , trimLow (find<juce::AudioParameterFloat> (state, Param::trimLow))
    , trimMid (find<juce::AudioParameterFloat> (state, Param::trimMid))
    , trimHigh (find<juce::AudioParameterFloat> (state, Param::trimHigh))
    , audition (find<juce::AudioParameterChoice> (state, Param::audition))
    , autoMatch (find<juce::AudioParameterBool> (state, Param::autoMatch))
    , assistIntensity (find<juce::AudioParameterChoice> (state, Param::assistIntensity))
    , assistRun (find<juce::AudioParameterBool> (state, Param::assistRun))
    , tuneOn (find<juce::AudioParameterBool> (state, Param::tuneOn))
    , tuneKey (find<juce::AudioParameterChoice> (state, Param::tuneKey))
    , pitch (find<juce::AudioParameterChoice> (state, Param::pitch))
{
    for (size_t i = 0; i < paramTable.size(); ++i)
    {
        all[i] = state.getParameter (paramTable[i].id);
        raw[i] = state.getRawParameterValue (paramTable[i].id);
        floats[i] = dynamic_cast<juce::AudioParameterFloat*> (all[i]);
        bools[i] = dynamic_cast<juce::AudioParameterBool*> (all[i]);
        choices[i] = dynamic_cast<juce::AudioParameterChoice*> (all[i]);
        jassert (all[i] != nullptr && raw[i] != nullptr);
    }
}

// Audition is clamped to 0..2 and then truncated, so a raw 2.7 plays as 2. assistActive stays
// false here, and the band centres come from Tune, Key and Pitch.
stereo::EngineParams Parameters::snapshot() const noexcept
{
    // A host can write NaN into a parameter; the engine then plays the default
    // instead of silencing every block through the output guard.
    auto value = [this] (Param p)
    {
        const float x = plain (p);
        return std::isfinite (x) ? x : spec (p).defaultValue;
    };
    stereo::EngineParams s;
    s.width = value (Param::width);
    s.trimLow = value (Param::trimLow);
    s.trimMid = value (Param::trimMid);
    s.trimHigh = value (Param::trimHigh);
    s.monoBelow = value (Param::monoBelow);
    s.outputDb = value (Param::output);
    s.safe = value (Param::safe) >= 0.5f;
    s.autoMatch = value (Param::autoMatch) >= 0.5f;
    s.audition = (int) juce::jlimit (0.0f, spec (Param::audition).maximum, value (Param::audition));
    s.assistActive = false;
    s.centres = bandCentres();
    return s;
}

// Fills every row in Param order; rows that isSetting rejects are stored as 0 rather than read.
Settings Parameters::settings() const noexcept
{
    Settings s {};
    for (int i = 0; i < numParams; ++i)
    {
        const auto p = (Param) i;
        const float x = plain (p);
        s[(size_t) i] = ! isSetting (p) ? 0.0f : (std::isfinite (x) ? x : spec (p).defaultValue);
    }
    return s;
}

void Parameters::setWithGesture (Param p, float plain)
{
    auto& param = (*this)[p];
    param.beginChangeGesture();
    param.setValueNotifyingHost (param.convertTo0to1 (plain));
    param.endChangeGesture();
}

// A NaN in the setting is replaced by the default. The current plain value is compared with the
// plain value the target maps back to, so only real changes get a gesture. settle runs last to
// move parameters whose plain value was equal but whose normalised value sits off-grid.
void Parameters::apply (const Settings& s)
{
    for (int i = 0; i < numParams; ++i)
    {
        const auto p = (Param) i;
        if (! isSetting (p))
            continue;
        auto& param = (*this)[p];
        const float target = param.convertTo0to1 (std::isfinite (s[(size_t) i]) ? s[(size_t) i] : spec (p).defaultValue);
        if (juce::exactlyEqual (plain (p), param.convertFrom0to1 (target)))
            continue;
        param.beginChangeGesture();
        param.setValueNotifyingHost (target);
        param.endChangeGesture();
    }
    settle();
}

// Round trip from normalised to plain to normalised: a switch left at 0.6 reads as plain 1, which
// maps back to 1.0, so it is set to 1.0 without a gesture. NaN values are skipped.
void Parameters::settle()
{
    for (auto* param : all)
    {
        const float now = param->getValue();
        if (! std::isfinite (now))
            continue;
        const float exact = param->convertTo0to1 (param->convertFrom0to1 (now));
        if (! juce::exactlyEqual (now, exact))
            param->setValueNotifyingHost (exact);
    }
}

// Passes the raw plain values, with choices as indexes.
std::array<double, 10> Parameters::bandCentres() const noexcept
{
    return stereo::computeBandCentres (plain (Param::tuneOn), plain (Param::tuneKey), plain (Param::pitch));
}
} // namespace kr
