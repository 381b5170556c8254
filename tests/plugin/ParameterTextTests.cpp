// Each parameter's text, as hosts and the page show it and as typing reads it back:
// the shared table of cases (also read by the page's tests), the round trip of every
// legal value, and what a host gets through the framework's own text functions.
#include "ProcessorTestSupport.h"
#include "plugin/ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::var textCases()
{
    const auto json = juce::JSON::parse (juce::File (ORVANE_PARAMETER_TEXTS));
    EXPECT_TRUE (json.isObject()) << ORVANE_PARAMETER_TEXTS;
    return json;
}

kr::Param paramNamed (const juce::var& id)
{
    const int index = kr::paramIndex (id.toString().toStdString());
    EXPECT_GE (index, 0) << id.toString();
    return (kr::Param) std::max (index, 0);
}

// Every legal plain value of a parameter: each step of a number, each choice.
std::vector<float> legalValues (kr::Param p)
{
    const auto& s = kr::spec (p);
    std::vector<float> values;
    for (int k = 0;; ++k)
    {
        const float v = kr::snapToLegal (p, s.minimum + (float) k * s.step);
        if (! values.empty() && v <= values.back())
            break;
        values.push_back (v);
    }
    return values;
}
} // namespace

TEST (ParameterText, TheSharedTableOfCases)
{
    const auto cases = textCases();
    ASSERT_GT (cases["text"].size(), 0);
    for (const auto& row : *cases["text"].getArray())
    {
        const auto p = paramNamed (row[0]);
        EXPECT_EQ (juce::String::fromUTF8 (kr::valueText (p, (float) row[1]).c_str()), row[2].toString())
            << row[0].toString() << " " << (float) row[1];
    }
    ASSERT_GT (cases["typed"].size(), 0);
    for (const auto& row : *cases["typed"].getArray())
    {
        const auto p = paramNamed (row[0]);
        const auto typed = row[1].toString();
        const auto value = kr::parseValue (p, typed.toStdString());
        if (row[2].isVoid() || row[2].isUndefined())
            EXPECT_FALSE (value.has_value()) << row[0].toString() << " '" << typed << "' reads as " << value.value_or (0.0f);
        else
        {
            ASSERT_TRUE (value.has_value()) << row[0].toString() << " '" << typed << "'";
            EXPECT_NEAR (*value, (float) row[2], 1e-4) << row[0].toString() << " '" << typed << "'";
        }
    }
}

// Whatever the text shows reads back as the same value, for every legal value of every
// parameter, and no text shows a negative zero.
TEST (ParameterText, EveryLegalValueRoundTrips)
{
    for (int i = 0; i < kr::numParams; ++i)
    {
        const auto p = (kr::Param) i;
        for (const float v : legalValues (p))
        {
            const auto text = kr::valueText (p, v);
            EXPECT_EQ (text.find ("\xe2\x88\x92"
                                  "0.0 "),
                std::string::npos)
                << text;
            const auto back = kr::parseValue (p, text);
            ASSERT_TRUE (back.has_value()) << kr::spec (p).id << " '" << text << "'";
            EXPECT_NEAR (*back, v, 1e-4) << kr::spec (p).id << " '" << text << "'";
        }
    }
}

// What a host shows and reads back through the framework's parameter text functions.
TEST (ParameterText, HostsGetTheSameTextsAndTypedTextsThatCannotBeReadChangeNothing)
{
    OrvaneProcessor p;
    // As a host holds them: through the framework's parameter base.
    const auto host = [] (auto& param) -> juce::AudioProcessorParameter&
    { return param; };
    auto& width = host (p.parameters.width);
    auto& monoBelow = host (p.parameters.monoBelow);
    const auto widthAt = [&] (float v)
    { return p.parameters.width.convertTo0to1 (v); };
    EXPECT_EQ (width.getText (widthAt (118.0f), 0), "118 %");
    EXPECT_EQ (monoBelow.getText (monoBelow.getValue(), 0), "120 Hz");
    EXPECT_EQ (monoBelow.getText (0.0f, 0), "Off");
    EXPECT_EQ (host (p.parameters.audition).getText (1.0f, 0), "DIFF");
    EXPECT_EQ (host (p.parameters.safe).getText (0.0f, 0), "Off");
    EXPECT_EQ (width.getText (widthAt (118.0f), 2), "11");

    EXPECT_EQ (width.getValueForText ("118 %"), widthAt (118.0f));
    EXPECT_EQ (monoBelow.getValueForText ("Off"), 0.0f);
    EXPECT_EQ (monoBelow.getValueForText ("0.2 kHz"), p.parameters.monoBelow.convertTo0to1 (200.0f));
    EXPECT_EQ (host (p.parameters.audition).getValueForText ("mono"), p.parameters.audition.convertTo0to1 (1.0f));
    // Refused: the host is handed the value the parameter has now.
    width.setValueNotifyingHost (widthAt (150.0f));
    EXPECT_EQ (width.getValueForText ("wide"), width.getValue());
    auto& tuneKey = host (p.parameters.tuneKey);
    EXPECT_EQ (tuneKey.getValueForText ("H"), tuneKey.getValue());
}
