// The factory presets as the host's programs, and the A/B comparison.
#include "ProcessorTestSupport.h"
#include "plugin/FactoryPresets.h"

#include <gtest/gtest.h>

#include <map>

using test_support::prepare;
using test_support::raw;
using test_support::setPlain;

namespace
{
// What a host hears of the processor: gestures and changes per parameter index, and
// program changes.
struct HostEar final : juce::AudioProcessorListener
{
    // Registers on construction and unregisters on destruction, so each HostEar hears only what
    // happens during its own scope.
    explicit HostEar (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~HostEar() override { processor.removeListener (this); }

    // Every change is counted. A change counts as outside a gesture unless exactly one gesture is
    // open on that index, so both a change with no begin and a change inside nested gestures are
    // caught.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++changes[index];
        if (open[index] != 1)
            ++changesOutsideGesture;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins[index];
        // open holds begins minus ends per index. It is not clamped, so an end without a begin
        // drives it negative.
        ++open[index];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ends[index];
        --open[index];
    }
    // Only program changes are counted; other change details are ignored.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }

    // One gesture around the one change of each setting whose plain value moves from
    // `before` to `after`, and nothing for the rest or for assist_run.
    void expectOneGesturePerMove (const std::string& context, const kr::Settings& before, const kr::Settings& after) const
    {
        // A parameter is expected to move when it is a setting and its plain value differs between
        // the two. For example, width 37 before and 100 after expects one begin, one change and
        // one end on width, and zero of each elsewhere.
        expectOneGestureWhere (context, [&] (int i)
            { return kr::isSetting ((kr::Param) i) && before[(size_t) i] != after[(size_t) i]; });
    }

    // One gesture around one change of each parameter `moved` names, nothing for the rest.
    template<typename Moved>
    void expectOneGestureWhere (const std::string& context, Moved&& moved) const
    {
        for (int i = 0; i < kr::numParams; ++i)
        {
            const int expected = moved (i) ? 1 : 0;
            // The maps are read through count and at because this method is const. An index never
            // touched reads as 0.
            const auto count = [i] (const std::map<int, int>& m)
            { return m.count (i) ? m.at (i) : 0; };
            EXPECT_EQ (count (begins), expected) << context << ": " << kr::paramTable[(size_t) i].id;
            EXPECT_EQ (count (ends), expected) << context << ": " << kr::paramTable[(size_t) i].id;
            EXPECT_EQ (count (changes), expected) << context << ": " << kr::paramTable[(size_t) i].id;
        }
        EXPECT_EQ (changesOutsideGesture, 0) << context;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> begins, ends, changes, open;
    int changesOutsideGesture = 0;
    int programChanges = 0;
};

} // namespace

TEST (FactoryPresets, AreTheHostsProgramsAndAFreshInstanceIsOnTheFirst)
{
    OrvaneProcessor p;
    ASSERT_EQ (p.getNumPrograms(), kr::numFactoryPresets);
    ASSERT_GE (p.getNumPrograms(), 6);
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_EQ (p.getProgramName (i), juce::String (kr::factoryPresets[(size_t) i].name));
    // Indices outside 0 to getNumPrograms() - 1 name nothing and give an empty string.
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (p.getNumPrograms()), "");

    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.parameters.settings(), kr::settingsOf (kr::factoryPresets[0]));
    // The first preset equals the defaults, so a fresh instance is both on program 0 and at its
    // defaults.
    EXPECT_EQ (kr::settingsOf (kr::factoryPresets[0]), kr::defaultSettings());
}

TEST (FactoryPresets, LoadingOneSetsEverySettingWithAGestureForEachMove)
{
    for (int i = 0; i < kr::numFactoryPresets; ++i)
    {
        OrvaneProcessor p;
        // Away from every preset, so some parameters move and others stay.
        setPlain (p, orvane::ids::width, 37.0f);
        setPlain (p, orvane::ids::tuneKey, 2.0f);
        const std::string name = kr::factoryPresets[(size_t) i].name;
        const auto before = p.parameters.settings();
        const auto preset = kr::settingsOf (kr::factoryPresets[(size_t) i]);

        // Created after the setup calls, so only what setCurrentProgram does is heard.
        HostEar ear (p);
        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), i) << name;
        EXPECT_EQ (p.parameters.settings(), preset) << name;
        ear.expectOneGesturePerMove (name, before, preset);
        // A host's own program change is not echoed back to it.
        EXPECT_EQ (ear.programChanges, 0) << name;
        // Loading a preset must not leave an assist run requested.
        EXPECT_FALSE (p.assistRun.takeRunRequest()) << name;
    }
}

TEST (FactoryPresets, ViewsLoadByIndexAndTheHostIsToldOutOfRangeChangesNothing)
{
    OrvaneProcessor p;
    auto& view = p.viewModel();
    ASSERT_EQ (view.factoryPresetNames().size(), kr::numFactoryPresets);
    // Looked up by name. The assert stops the test if no preset has that name.
    const int wide = kr::factoryPresetIndex ("Wide Master");
    ASSERT_GE (wide, 0);

    HostEar ear (p);
    view.loadFactoryPreset (wide);
    EXPECT_EQ (view.factoryPreset(), wide);
    // A load started from the view is reported to the host as one program change, unlike the
    // host's own setCurrentProgram above.
    EXPECT_EQ (ear.programChanges, 1);
    EXPECT_EQ (p.parameters.settings(), kr::settingsOf (kr::factoryPresets[(size_t) wide]));

    const auto before = p.parameters.settings();
    // Each bad index goes through both the view and the host entry point. Nothing moves, the
    // current program stays, and no further program change is reported.
    for (int bad : { -1, kr::numFactoryPresets, 1000 })
    {
        view.loadFactoryPreset (bad);
        p.setCurrentProgram (bad);
    }
    EXPECT_EQ (p.parameters.settings(), before);
    EXPECT_EQ (p.getCurrentProgram(), wide);
    EXPECT_EQ (ear.programChanges, 1);
}

// The presets' descriptions make claims a test can hold them to.
TEST (FactoryPresets, NeutralPassesTheMixAndTheSideCheckPlaysOnlyTheSide)
{
    struct Case
    {
        const char* preset;
        bool sideOnly;
    };
    for (const auto& c : { Case { "Neutral", false }, Case { "Mid-Side Check", true } })
    {
        OrvaneProcessor p;
        p.setCurrentProgram (kr::factoryPresetIndex (c.preset));
        prepare (p);
        test_support::NoiseSource noise;
        // input keeps the original noise, because processBlock overwrites buffer in place.
        juce::AudioBuffer<float> buffer (2, 480), input (2, 480);
        juce::MidiBuffer midi;
        double sideEnergyIn = 0.0, midEnergyOut = 0.0, sideEnergyOut = 0.0;
        for (int block = 0; block < 20; ++block)
        {
            noise.fill (input);
            buffer.makeCopyOf (input);
            p.processBlock (buffer, midi);
            for (int i = 0; i < 480; ++i)
            {
                const double l = buffer.getSample (0, i), r = buffer.getSample (1, i);
                // Side is half the channel difference. The output sums below use the same halving,
                // since 0.25(l+r)^2 equals ((l+r)/2)^2.
                const double sideIn = 0.5 * (input.getSample (0, i) - input.getSample (1, i));
                if (! c.sideOnly)
                {
                    // Neutral must reproduce each sample within 1e-6.
                    ASSERT_NEAR (l, input.getSample (0, i), 1e-6) << c.preset;
                    ASSERT_NEAR (r, input.getSample (1, i), 1e-6) << c.preset;
                }
                sideEnergyIn += sideIn * sideIn;
                midEnergyOut += 0.25 * (l + r) * (l + r);
                sideEnergyOut += 0.25 * (l - r) * (l - r);
            }
        }
        if (c.sideOnly)
        {
            // Whichever way DIFF lays the side out, its level is the input's side and
            // no mid is left beside it.
            const double outEnergy = midEnergyOut + sideEnergyOut;
            // Over 20 blocks of 480 samples, total output energy divided by input side energy must
            // be within 5% of 1.
            EXPECT_NEAR (outEnergy / sideEnergyIn, 1.0, 0.05) << c.preset;
        }
    }
}

TEST (AbComparison, SwitchKeepsEachSlotsSettingAndCopiesGoBothWays)
{
    OrvaneProcessor p;
    auto& view = p.viewModel();
    EXPECT_EQ (view.abSlot(), kr::AbSlot::a);

    setPlain (p, orvane::ids::width, 150.0f);
    setPlain (p, orvane::ids::audition, 1.0f);
    const auto a = p.parameters.settings();

    {
        HostEar ear (p);
        view.switchAb();
        // Switching to an unused B loads the defaults. Only the settings in which a differs from
        // the defaults get a gesture.
        ear.expectOneGesturePerMove ("switch to B", a, kr::defaultSettings());
    }
    EXPECT_EQ (view.abSlot(), kr::AbSlot::b);
    EXPECT_EQ (p.parameters.settings(), kr::defaultSettings()) << "a fresh B is the fresh instance's setting";

    setPlain (p, orvane::ids::width, 60.0f);
    setPlain (p, orvane::ids::tuneKey, 4.0f);
    const auto b = p.parameters.settings();

    view.switchAb();
    EXPECT_EQ (view.abSlot(), kr::AbSlot::a);
    EXPECT_EQ (p.parameters.settings(), a);
    view.switchAb();
    EXPECT_EQ (p.parameters.settings(), b);

    // B is live: copying B into A keeps the parameters and fills A.
    view.copyAb (kr::AbSlot::b);
    EXPECT_EQ (p.parameters.settings(), b);
    // comparison().a is the stored A slot; after the copy it holds b while B stays live.
    EXPECT_EQ (view.comparison().a, b);
    view.switchAb();
    EXPECT_EQ (p.parameters.settings(), b);

    // A is live: copying B into A sets the parameters, with a gesture for each move.
    setPlain (p, orvane::ids::output, -4.0f);
    const auto edited = p.parameters.settings();
    view.switchAb(); // B live: b
    view.switchAb(); // A live: edited
    ASSERT_EQ (p.parameters.settings(), edited);
    {
        HostEar ear (p);
        view.copyAb (kr::AbSlot::b);
        ear.expectOneGesturePerMove ("copy B into the live A", edited, b);
    }
    EXPECT_EQ (p.parameters.settings(), b);
    EXPECT_EQ (view.abSlot(), kr::AbSlot::a);
}

TEST (AbComparison, AComparisonTakenBeforeAPresetOrSwitchRestoresIt)
{
    OrvaneProcessor p;
    auto& view = p.viewModel();
    setPlain (p, orvane::ids::width, 130.0f);
    view.switchAb();
    setPlain (p, orvane::ids::monoBelow, 200.0f);
    // Taken with B active holding monoBelow 200, and A holding width 130.
    const auto before = view.comparison();
    ASSERT_EQ (before.active, kr::AbSlot::b);

    view.loadFactoryPreset (kr::factoryPresetIndex ("Ambient Extra Wide"));
    // A preset load and a switch leave the comparison different from before, which the assert
    // confirms.
    view.switchAb();
    const auto after = view.comparison();
    ASSERT_NE (after, before);

    HostEar ear (p);
    const auto live = p.parameters.settings();
    // Puts back both slots and the active slot, and loads the active slot's settings into the
    // parameters.
    p.restoreComparison (before);
    EXPECT_EQ (view.comparison(), before);
    EXPECT_EQ (p.parameters.plain (kr::Param::monoBelow), 200.0f);
    // Restoring is announced to the host as one program change.
    EXPECT_EQ (ear.programChanges, 1);
    // Only what differs moves: a host recording automation sees nothing else.
    const auto& target = before.slot (before.active);
    ear.expectOneGestureWhere ("restore", [&] (int i)
        { return kr::isSetting ((kr::Param) i) && live[(size_t) i] != target[(size_t) i]; });

    p.restoreComparison (after);
    EXPECT_EQ (view.comparison(), after);
}
