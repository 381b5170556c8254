#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string_view>

using namespace test_support;
using kr::Param;

namespace
{
float defaultOf (Param p) { return kr::spec (p).defaultValue; }
} // namespace

// Every typed reference is the parameter of its own row, made with the row's default.
TEST (ParameterTable, TypedReferencesAreTheParametersOfTheirRows)
{
    OrvaneProcessor p;
    const auto& s = p.parameters;
    const juce::RangedAudioParameter* typed[] = { &s.width, &s.monoBelow, &s.safe, &s.output, &s.trimLow, &s.trimMid,
        &s.trimHigh, &s.audition, &s.autoMatch, &s.assistIntensity, &s.assistRun, &s.tuneOn, &s.tuneKey, &s.pitch };
    ASSERT_EQ (std::size (typed), (size_t) kr::numParams);
    for (int i = 0; i < kr::numParams; ++i)
    {
        const auto row = (Param) i;
        const auto& spec = kr::spec (row);
        EXPECT_EQ (typed[i], &s[row]) << spec.id;
        EXPECT_EQ (s[row].paramID, spec.id);
        EXPECT_EQ (p.getParameters()[i], &s[row]) << spec.id << ": the host's order is the table's";
        EXPECT_FLOAT_EQ (s[row].convertFrom0to1 (s[row].getDefaultValue()), spec.defaultValue) << spec.id;
        EXPECT_EQ (s.asFloat (row) != nullptr, spec.kind == kr::ParamKind::number) << spec.id;
        EXPECT_EQ (s.asBool (row) != nullptr, spec.kind == kr::ParamKind::toggle) << spec.id;
        EXPECT_EQ (s.asChoice (row) != nullptr, spec.kind == kr::ParamKind::choice) << spec.id;
        EXPECT_EQ (s.choicesOf (row) != nullptr, spec.kind == kr::ParamKind::choice) << spec.id;
    }
}

// The engine's own settings before its first snapshot are the table's defaults; the
// band centres are the ones TUNE, KEY and PITCH give at theirs.
TEST (ParameterTable, AFreshSnapshotIsTheEnginesDefaultSettings)
{
    OrvaneProcessor p;
    const auto fresh = p.parameters.snapshot();
    const kr::stereo::EngineParams engine;
    EXPECT_EQ (fresh.width, engine.width);
    EXPECT_EQ (fresh.trimLow, engine.trimLow);
    EXPECT_EQ (fresh.trimMid, engine.trimMid);
    EXPECT_EQ (fresh.trimHigh, engine.trimHigh);
    EXPECT_EQ (fresh.monoBelow, engine.monoBelow);
    EXPECT_EQ (fresh.outputDb, engine.outputDb);
    EXPECT_EQ (fresh.safe, engine.safe);
    EXPECT_EQ (fresh.autoMatch, engine.autoMatch);
    EXPECT_EQ (fresh.audition, engine.audition);
    EXPECT_EQ (fresh.assistActive, engine.assistActive);
    EXPECT_EQ (fresh.centres,
        kr::stereo::computeBandCentres (defaultOf (Param::tuneOn), defaultOf (Param::tuneKey), defaultOf (Param::pitch)));
}

// A host may write NaN into any parameter; the engine then plays the table's default.
// (A choice never holds NaN: the framework picks a choice of it.)
TEST (ParameterTable, AValueThatIsNoNumberPlaysAsTheTablesDefault)
{
    struct Case
    {
        Param param;
        float elsewhere; // a legal plain value other than the default
        std::function<double (const kr::stereo::EngineParams&)> played;
    };
    const Case cases[] = {
        { Param::width, 37.0f, [] (const auto& s)
            { return s.width; } },
        { Param::trimLow, 20.0f, [] (const auto& s)
            { return s.trimLow; } },
        { Param::trimMid, -20.0f, [] (const auto& s)
            { return s.trimMid; } },
        { Param::trimHigh, 5.0f, [] (const auto& s)
            { return s.trimHigh; } },
        { Param::monoBelow, 300.0f, [] (const auto& s)
            { return s.monoBelow; } },
        { Param::output, -6.0f, [] (const auto& s)
            { return s.outputDb; } },
        { Param::safe, 0.0f, [] (const auto& s)
            { return s.safe ? 1.0 : 0.0; } },
        { Param::autoMatch, 0.0f, [] (const auto& s)
            { return s.autoMatch ? 1.0 : 0.0; } },
    };
    for (const auto& c : cases)
    {
        OrvaneProcessor p;
        auto& param = p.parameters[c.param];
        const auto* id = kr::spec (c.param).id;
        setPlain (p, id, c.elsewhere);
        ASSERT_EQ (c.played (p.parameters.snapshot()), c.elsewhere) << id;

        param.setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE (std::isnan (p.parameters.plain (c.param))) << id;
        EXPECT_EQ (c.played (p.parameters.snapshot()), defaultOf (c.param)) << id;
    }
}

// PITCH's choices name the concert pitches the engine tunes to: the key of A at each
// choice puts band 4 on the choice's own number of Hz.
TEST (ParameterTable, PitchChoicesAreTheEnginesPitches)
{
    const auto& pitch = kr::spec (Param::pitch);
    const auto keys = kr::spec (Param::tuneKey).choices;
    const auto keyOfA = (float) (std::find (keys.begin(), keys.end(), std::string_view ("A")) - keys.begin());
    ASSERT_LT (keyOfA, (float) keys.size());
    for (size_t i = 0; i < pitch.choices.size(); ++i)
        EXPECT_EQ (kr::stereo::computeBandCentres (1.0f, keyOfA, (float) i)[4], std::atof (pitch.choices[i])) << pitch.choices[i];
}
