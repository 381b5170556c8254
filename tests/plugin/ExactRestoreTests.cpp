// A whole setting arriving at once (a restored state, a factory preset, an A/B switch or
// copy) leaves every parameter exactly at the normalised value its plain value maps to,
// even where a host had left it between two legal values that read as the same plain one.
#include "ProcessorTestSupport.h"
#include "plugin/FactoryPresets.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The setting every case ends on: away from the defaults, with SAFE and TUNE on, so a
// switch left at 0.598 reads as the value it is about to be restored to.
kr::Settings target()
{
    auto s = kr::defaultSettings();
    s[(size_t) kr::Param::width] = 118.0f;
    s[(size_t) kr::Param::monoBelow] = 57.0f;
    s[(size_t) kr::Param::output] = -0.3f;
    s[(size_t) kr::Param::trimMid] = -12.0f;
    s[(size_t) kr::Param::tuneKey] = 3.0f;
    s[(size_t) kr::Param::safe] = 1.0f;
    s[(size_t) kr::Param::tuneOn] = 1.0f;
    return s;
}

// What a parameter is about to be set to; assist_run stays off.
float expectedPlain (const kr::Settings& s, kr::Param p) { return kr::isSetting (p) ? s[(size_t) p] : 0.0f; }

// A normalised value off the exact place of `plain` that the parameter still reads as
// `plain`: what a host's random or smoothed write can leave behind.
float offExactPlace (const juce::RangedAudioParameter& param, const kr::ParamSpec& spec, float plain)
{
    const float step = spec.kind == kr::ParamKind::number ? spec.step : 1.0f;
    const float exact = param.convertTo0to1 (plain);
    const bool atTop = plain + step > spec.maximum;
    const float neighbour = param.convertTo0to1 (atTop ? plain - step : plain + step);
    return exact + 0.4f * (neighbour - exact);
}

// Gesture begins per parameter index, and changes the host hears outside any gesture.
struct GestureCount final : juce::AudioProcessorListener
{
    explicit GestureCount (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~GestureCount() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[(size_t) index]; }
    juce::AudioProcessor& processor;
    std::array<int, kr::numParams> begins {};
};
} // namespace

TEST (ExactRestore, EveryParameterLandsOnTheExactValueOfItsPlainValue)
{
    using Scramble = std::function<float (const juce::RangedAudioParameter&, const kr::ParamSpec&, float plain)>;
    const std::pair<const char*, Scramble> scrambles[] = {
        // Each parameter reads as the value it will be restored to, but off its place.
        { "off the place of the same plain value", offExactPlace },
        // What the validator does: odd values everywhere, 0.598 on switches and choices.
        { "odd values", [] (const juce::RangedAudioParameter&, const kr::ParamSpec& spec, float)
            { return spec.kind == kr::ParamKind::number ? 0.3137f : 0.598f; } },
    };

    struct Case
    {
        const char* what;
        // Puts the target setting where the action will fetch it from, and returns the
        // setting the action ends on.
        std::function<kr::Settings (OrvaneProcessor&)> arrange;
        std::function<void (OrvaneProcessor&)> act;
        // A host restoring a state makes no gestures; a view's load, switch or copy makes
        // one for each parameter whose plain value it moves.
        bool gesturesForMoves = true;
    };
    juce::MemoryBlock saved;
    const int preset = kr::factoryPresetIndex ("Wide Master");
    ASSERT_GE (preset, 0);
    const Case cases[] = {
        { "restore a saved state", [&] (OrvaneProcessor& p)
            {
                p.parameters.apply (target());
                p.getStateInformation (saved);
                return target(); },
            [&] (OrvaneProcessor& p)
            { p.setStateInformation (saved.getData(), (int) saved.getSize()); },
            false },
        { "load a factory preset", [&] (OrvaneProcessor&)
            { return kr::settingsOf (kr::factoryPresets[(size_t) preset]); },
            [&] (OrvaneProcessor& p)
            { p.setCurrentProgram (preset); } },
        { "switch A/B", [] (OrvaneProcessor& p)
            {
                p.viewModel().switchAb();
                p.parameters.apply (target());
                p.viewModel().switchAb();
                return target(); },
            [] (OrvaneProcessor& p)
            { p.viewModel().switchAb(); } },
        { "copy A to B", [] (OrvaneProcessor& p)
            {
                p.parameters.apply (target());
                p.viewModel().switchAb();
                return target(); },
            [] (OrvaneProcessor& p)
            { p.viewModel().copyAb (kr::AbSlot::a); } },
    };

    for (const auto& [scrambleName, scramble] : scrambles)
    {
        for (const auto& c : cases)
        {
            const auto context = std::string (c.what) + ", from " + scrambleName;
            OrvaneProcessor p;
            const auto expected = c.arrange (p);
            for (int i = 0; i < kr::numParams; ++i)
            {
                const auto param = (kr::Param) i;
                auto& ranged = p.parameters[param];
                const float odd = scramble (ranged, kr::spec (param), expectedPlain (expected, param));
                ranged.setValueNotifyingHost (odd);
                // Numbers and choices keep their plain value and so are always in place;
                // a switch keeps the normalised value it was given.
                if (kr::spec (param).kind == kr::ParamKind::toggle)
                    ASSERT_FALSE (juce::exactlyEqual (ranged.getValue(), ranged.convertTo0to1 (expectedPlain (expected, param))))
                        << context << ": " << kr::spec (param).id << " must start off its place";
            }
            const auto before = p.parameters.settings();

            GestureCount gestures (p);
            c.act (p);

            for (int i = 0; i < kr::numParams; ++i)
            {
                const auto param = (kr::Param) i;
                const auto& ranged = p.parameters[param];
                const auto id = kr::spec (param).id;
                // The legal value the setting's plain value makes; assist_run is no setting
                // and keeps what it reads as, in its exact place too.
                const float plain = kr::isSetting (param) ? ranged.convertFrom0to1 (ranged.convertTo0to1 (expected[(size_t) i]))
                                                          : p.parameters.plain (param);
                EXPECT_EQ (p.parameters.plain (param), plain) << context << ": " << id;
                EXPECT_EQ (ranged.getValue(), ranged.convertTo0to1 (plain)) << context << ": " << id;
                const bool moved = kr::isSetting (param) && before[(size_t) i] != plain;
                EXPECT_EQ (gestures.begins[(size_t) i], c.gesturesForMoves && moved ? 1 : 0) << context << ": " << id;
            }
        }
    }
}
