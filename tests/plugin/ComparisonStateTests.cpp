// The A/B comparison and the factory program in the saved state: what a project
// reopens with, what older projects load as, and what a doctored one cannot do.
#include "ProcessorTestSupport.h"
#include "plugin/FactoryPresets.h"

#include <gtest/gtest.h>

using test_support::blobFromText;
using test_support::setPlain;

namespace
{
std::string stateXml (const std::string& rootAttributes, const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS" + rootAttributes + ">" + children + "</PARAMS>";
}

std::string child (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

void load (OrvaneProcessor& p, const std::string& xml)
{
    const auto blob = blobFromText (xml);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

// The XML text of a saved blob, after its magic and length words.
juce::String savedText (OrvaneProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

float slotValue (const kr::Comparison& c, kr::AbSlot slot, kr::Param param) { return c.slot (slot)[(size_t) param]; }
} // namespace

// Whatever the processor's comparison, a save loads into a fresh instance as the
// same comparison, and saves again to the same bytes.
TEST (ComparisonState, RoundTripsThroughSaveAndLoad)
{
    struct Case
    {
        const char* what;
        std::function<void (OrvaneProcessor&)> arrange;
    };
    const Case cases[] = {
        { "fresh", [] (OrvaneProcessor&) {} },
        { "A live, B edited", [] (OrvaneProcessor& p)
            {
                p.viewModel().switchAb();
                setPlain (p, orvane::ids::width, 180.0f);
                setPlain (p, orvane::ids::output, -3.5f);
                setPlain (p, orvane::ids::tuneKey, 5.0f);
                p.viewModel().switchAb();
                setPlain (p, orvane::ids::monoBelow, 57.0f);
            } },
        { "B live", [] (OrvaneProcessor& p)
            {
                setPlain (p, orvane::ids::trimHigh, 12.0f);
                p.viewModel().switchAb();
                setPlain (p, orvane::ids::safe, 0.0f);
                setPlain (p, orvane::ids::pitch, 1.0f);
            } },
        { "a factory program, then A/B", [] (OrvaneProcessor& p)
            {
                p.viewModel().loadFactoryPreset (kr::factoryPresetIndex ("Tight Low End"));
                p.viewModel().switchAb();
                p.viewModel().loadFactoryPreset (kr::factoryPresetIndex ("Gentle Master"));
            } },
        { "a user preset's name", [] (OrvaneProcessor& p)
            {
                auto c = p.viewModel().comparison();
                c.userPreset = "My Master";
                p.restoreComparison (c);
            } },
    };
    for (const auto& c : cases)
    {
        OrvaneProcessor a, b;
        c.arrange (a);
        juce::MemoryBlock first, second;
        a.getStateInformation (first);
        b.viewModel().switchAb(); // a state says which slot is live, whatever was before
        b.setStateInformation (first.getData(), (int) first.getSize());
        EXPECT_EQ (b.viewModel().comparison(), a.viewModel().comparison()) << c.what;
        EXPECT_EQ (b.getCurrentProgram(), a.getCurrentProgram()) << c.what;
        b.getStateInformation (second);
        EXPECT_EQ (first, second) << c.what;
    }
}

TEST (ComparisonState, TheProgramIsSavedByNameAndTheMonitorNeverSavesOn)
{
    OrvaneProcessor p;
    p.viewModel().loadFactoryPreset (kr::factoryPresetIndex ("Mid-Side Check"));
    p.viewModel().switchAb();
    p.viewModel().switchAb(); // AUDITION DIFF now in neither slot's save
    const auto text = savedText (p);
    EXPECT_TRUE (text.contains ("program=\"Mid-Side Check\"")) << text;
    EXPECT_TRUE (text.contains ("<AB active=\"A\">")) << text;
    EXPECT_FALSE (text.contains ("id=\"audition\" value=\"2")) << text;
    EXPECT_FALSE (text.contains ("id=\"assist_run\" value=\"1")) << text;
}

// Projects saved before the comparison existed open with their values in A and the
// same values in B; a version-one state cannot carry one at all.
TEST (ComparisonState, OlderStatesLoadIntoAWithBEqualToA)
{
    struct Case
    {
        const char* what;
        std::string xml;
        float width, autoMatch;
    };
    const Case cases[] = {
        { "version 2 without comparison", stateXml (" stateVersion=\"2\"", child ("width", "140")), 140.0f, 1.0f },
        { "version 1", stateXml ("", child ("width", "70") + child ("auto_match", "1")), 70.0f, 0.0f },
        { "version 1 with a comparison it cannot have",
            stateXml (" stateVersion=\"1\"", child ("width", "90") + "<AB active=\"B\">" + child ("width", "10") + "</AB>"), 90.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        OrvaneProcessor p;
        p.viewModel().loadFactoryPreset (kr::factoryPresetIndex ("Wide Master"));
        p.viewModel().switchAb();
        load (p, c.xml);
        const auto comparison = p.viewModel().comparison();
        EXPECT_EQ (comparison.active, kr::AbSlot::a) << c.what;
        EXPECT_EQ (comparison.a, comparison.b) << c.what;
        EXPECT_EQ (slotValue (comparison, kr::AbSlot::a, kr::Param::width), c.width) << c.what;
        EXPECT_EQ (slotValue (comparison, kr::AbSlot::a, kr::Param::autoMatch), c.autoMatch) << c.what;
        EXPECT_EQ (p.getCurrentProgram(), 0) << c.what << ": no program named";
    }
}

// The inactive slot is checked like the live values: usable numbers of known
// parameters, clamped and snapped by their parameter; everything else leaves that
// value equal to the live one.
TEST (ComparisonState, DoctoredComparisonsLoadOnlyWhatIsUsable)
{
    struct Case
    {
        const char* what;
        std::string rootAttributes, ab;
        kr::AbSlot active;
        kr::Param param;
        float expected; // in the inactive slot
        int program = 0;
    };
    const std::string v2 = " stateVersion=\"2\"";
    const Case cases[] = {
        { "a plain value", v2, "<AB active=\"A\">" + child ("width", "33") + "</AB>", kr::AbSlot::a, kr::Param::width, 33.0f },
        { "B live", v2, "<AB active=\"B\">" + child ("width", "33") + "</AB>", kr::AbSlot::b, kr::Param::width, 33.0f },
        { "clamped", v2, "<AB active=\"A\">" + child ("width", "500") + "</AB>", kr::AbSlot::a, kr::Param::width, 220.0f },
        { "snapped to whole Hz", v2, "<AB>" + child ("monoBelow", "119.6") + "</AB>", kr::AbSlot::a, kr::Param::monoBelow, 120.0f },
        { "a choice beyond its list", v2, "<AB>" + child ("tuneKey", "40") + "</AB>", kr::AbSlot::a, kr::Param::tuneKey, 11.0f },
        { "NaN", v2, "<AB>" + child ("width", "nan") + "</AB>", kr::AbSlot::a, kr::Param::width, 140.0f },
        { "beyond a float's range", v2, "<AB>" + child ("width", "-1e300") + "</AB>", kr::AbSlot::a, kr::Param::width, 0.0f },
        { "infinity", v2, "<AB>" + child ("width", "1e999") + "</AB>", kr::AbSlot::a, kr::Param::width, 140.0f },
        { "not a number", v2, "<AB>" + child ("width", "12abc") + "</AB>", kr::AbSlot::a, kr::Param::width, 140.0f },
        { "no value", v2, "<AB><PARAM id=\"width\"/></AB>", kr::AbSlot::a, kr::Param::width, 140.0f },
        { "first of a repeat", v2, "<AB>" + child ("width", "20") + child ("width", "200") + "</AB>", kr::AbSlot::a, kr::Param::width, 20.0f },
        { "another element type", v2, "<AB><OTHER id=\"width\" value=\"20\"/></AB>", kr::AbSlot::a, kr::Param::width, 140.0f },
        { "the monitor", v2, "<AB>" + child ("audition", "2") + "</AB>", kr::AbSlot::a, kr::Param::audition, 0.0f },
        { "the one-shot trigger", v2, "<AB>" + child ("assist_run", "1") + "</AB>", kr::AbSlot::a, kr::Param::assistRun, 0.0f },
        { "an unknown letter", v2, "<AB active=\"C\">" + child ("width", "33") + "</AB>", kr::AbSlot::a, kr::Param::width, 33.0f },
        { "the first of two comparisons", v2, "<AB active=\"B\">" + child ("width", "33") + "</AB><AB active=\"A\">" + child ("width", "44") + "</AB>",
            kr::AbSlot::b, kr::Param::width, 33.0f },
        { "a program by name", v2 + " program=\"Tight Low End\"", "", kr::AbSlot::a, kr::Param::width, 140.0f,
            kr::factoryPresetIndex ("Tight Low End") },
        { "an unknown program", v2 + " program=\"../../etc\"", "", kr::AbSlot::a, kr::Param::width, 140.0f, 0 },
    };
    for (const auto& c : cases)
    {
        OrvaneProcessor p;
        p.setCurrentProgram (2); // a state that names no program sets program 0
        p.viewModel().switchAb();
        load (p, stateXml (c.rootAttributes, child ("width", "140") + child ("audition", "1") + c.ab));
        const auto comparison = p.viewModel().comparison();
        EXPECT_EQ (comparison.active, c.active) << c.what;
        EXPECT_EQ (slotValue (comparison, c.active, kr::Param::width), 140.0f) << c.what << ": the live slot";
        EXPECT_EQ (slotValue (comparison, kr::otherSlot (c.active), c.param), c.expected) << c.what;
        EXPECT_EQ (p.getCurrentProgram(), c.program) << c.what;

        // What the switch makes live is what loading the same values live gives.
        p.viewModel().switchAb();
        EXPECT_EQ (p.parameters.plain (c.param), c.expected) << c.what;

        // The comparison is written fresh: one AB child, never the loaded one again.
        const auto text = savedText (p);
        ASSERT_TRUE (text.contains ("<AB ")) << c.what << ": " << text;
        EXPECT_EQ (text.indexOf ("<AB "), text.lastIndexOf ("<AB ")) << c.what << ": " << text;
        EXPECT_FALSE (text.contains ("OTHER")) << c.what;
    }
}

TEST (ComparisonState, ARejectedBlobLeavesTheComparisonAsItWas)
{
    OrvaneProcessor p;
    setPlain (p, orvane::ids::width, 150.0f);
    p.viewModel().switchAb();
    p.viewModel().loadFactoryPreset (3);
    const auto before = p.viewModel().comparison();
    load (p, "<<<not xml");
    load (p, "<?xml version=\"1.0\"?> <STATE><AB active=\"A\"/></STATE>");
    EXPECT_EQ (p.viewModel().comparison(), before);
    EXPECT_EQ (p.getCurrentProgram(), 3);
}

// The user preset's name is only a label: one no preset file could have names none.
TEST (ComparisonState, AUserPresetNameLoadsOnlyAsAFileNameCouldBe)
{
    const std::pair<std::string, std::string> cases[] = {
        { "My Master", "My Master" },
        { "../../etc/passwd", "etcpasswd" },
        { "  CON  ", "" },
        { std::string (5000, 'x'), std::string (64, 'x') },
    };
    for (const auto& [saved, loaded] : cases)
    {
        OrvaneProcessor p;
        load (p, stateXml (" stateVersion=\"2\" userPreset=\"" + saved + "\"", child ("width", "120")));
        EXPECT_EQ (p.viewModel().comparison().userPreset, loaded) << saved.substr (0, 40);
        EXPECT_EQ (p.parameters.plain (kr::Param::width), 120.0f);
    }
}
