/*
 * Tests the page protocol that ties plugin parameters to the embedded web page: the bind table of
 * parameter id, page name and kind, the turning of parameter values into script literals, the
 * reading of page values back into choice indices and switches, and the script calls for meters
 * and assist. It also checks the editor's resource provider and the embedded HTML it serves. Tests
 * that need live parameters build their own OrvaneProcessor and set plain values through setPlain,
 * so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "editor/PageProtocol.h"
#include "editor/WebUiEditor.h"
#include "plugin/PluginProcessor.h"
#include "CountingAllocator.h"
#include "ProcessorTestSupport.h"

#include <cstring>

namespace page = orvane::page;
namespace ids = orvane::ids;

using test_support::setPlain;

namespace
{

// Finds a row by a linear strcmp scan of page::binds and returns a reference into that table; an
// id with no row throws, so the test fails instead of reading an invalid row.
const page::Bind& rowOf (const char* paramId)
{
    for (const auto& row : page::binds)
        if (std::strcmp (row.paramId, paramId) == 0)
            return row;
    throw std::runtime_error ("no row");
}
} // namespace

TEST (BindTable, RowsInPushOrder)
{
    struct Expected
    {
        const char* paramId;
        const char* bind;
        int kind;
    };
    // The whole sequence is compared, so adding, dropping or reordering a row fails here. Kinds
    // are compared as plain ints, so renumbering the kind enumeration fails here too.
    const Expected expected[] = {
        { "tuneOn", "tune.on", 2 },
        { "tuneKey", "tune.key", 4 },
        { "pitch", "pitch", 5 },
        { "width", "width", 0 },
        { "trim_low", "trim.low", 0 },
        { "trim_mid", "trim.mid", 0 },
        { "trim_high", "trim.high", 0 },
        { "monoBelow", "mono.below", 0 },
        { "safe", "safe", 2 },
        { "audition", "audition", 3 },
        { "output", "output", 1 },
        { "auto_match", "output.match", 2 },
        { "assist_intensity", "assist.intensity", 3 },
    };
    ASSERT_EQ (page::binds.size(), std::size (expected));
    for (size_t i = 0; i < page::binds.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_STREQ (page::binds[i].paramId, expected[i].paramId);
        EXPECT_STREQ (page::binds[i].bind, expected[i].bind);
        EXPECT_EQ (page::binds[i].kind, expected[i].kind);
    }
    // autoMatchRow must index the auto_match row, so the constant and the table have to change
    // together.
    EXPECT_STREQ (page::binds[(size_t) page::autoMatchRow].paramId, "auto_match");
}

TEST (BindTable, EveryRowNamesAParameterOfTheClassItsKindNeeds)
{
    OrvaneProcessor proc;
    for (const auto& row : page::binds)
    {
        SCOPED_TRACE (row.paramId);
        auto* param = proc.params.getParameter (row.paramId);
        ASSERT_NE (param, nullptr);
        // Both numeric kinds need a float parameter and boolean needs a bool parameter. The
        // default branch covers every other kind, and each of those must be a choice parameter.
        switch (row.kind)
        {
            case page::integer:
            case page::oneDecimal: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (param), nullptr); break;
            case page::boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr); break;
            default: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (param), nullptr); break;
        }
    }
    // The host's one-shot trigger is never the page's business.
    for (const auto& row : page::binds)
        EXPECT_STRNE (row.paramId, ids::assistRun);
}

TEST (ValueText, ParameterValuesAsThePageReadsThem)
{
    OrvaneProcessor proc;
    struct Case
    {
        const char* id;
        float plain;
        const char* text;
    };
    // pitch at choice 1 gives "432", the number its choice text holds, not its index. Choice-text
    // kinds come out quoted, and monoBelow 89.44 rounds to "89".
    const Case cases[] = {
        { ids::width, 100.0f, "100" },
        { ids::output, -3.5f, "-3.5" },
        { ids::output, 0.0f, "0.0" },
        { ids::output, 12.0f, "12.0" },
        { ids::tuneKey, 10.0f, "10" },
        { ids::pitch, 1.0f, "432" },
        { ids::pitch, 0.0f, "440" },
        { ids::audition, 1.0f, "\"MONO\"" },
        { ids::assistIntensity, 2.0f, "\"AGGRESSIVE\"" },
        { ids::safe, 1.0f, "true" },
        { ids::safe, 0.0f, "false" },
        { ids::trimLow, -37.0f, "-37" },
        { ids::monoBelow, 89.44f, "89" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.plain));
        setPlain (proc, c.id, c.plain);
        EXPECT_EQ (page::valueText (proc.parameters, rowOf (c.id)), c.text);
    }

    setPlain (proc, ids::width, 100.0f);
    // The call uses the page's bind name, not the parameter id: auto_match goes out as
    // 'output.match'. auto_match is never set here, so its expected true comes from the
    // parameter's default.
    EXPECT_EQ (page::setParamJs (proc.parameters, rowOf (ids::width)), "KR.setParam('width',100);");
    EXPECT_EQ (page::setParamJs (proc.parameters, rowOf (ids::autoMatch)), "KR.setParam('output.match',true);");
    setPlain (proc, ids::audition, 2.0f);
    EXPECT_EQ (page::setParamJs (proc.parameters, rowOf (ids::audition)), "KR.setParam('audition',\"DIFF\");");
}

TEST (ValueText, KindsOnRawValues)
{
    const juce::StringArray pitches { "440", "432" };
    const juce::StringArray names { "OFF", "MONO", "DIFF" };
    struct Case
    {
        int kind;
        float x;
        const juce::StringArray* choices;
        const char* text;
    };
    // Integer rounds halves away from zero and never yields "-0", and oneDecimal rounds 0.05 up to
    // "0.1". Boolean is on from 0.5. choiceText truncates, then clamps into the list, and gives an
    // empty literal without a list. choiceIndex truncates toward zero with no clamp (-2.5 gives
    // -2). choiceNumber clamps index 5 to the last entry and gives 0 without a list.
    const Case cases[] = {
        { page::integer, 2.5f, nullptr, "3" }, // halves away from zero
        { page::integer, -2.5f, nullptr, "-3" },
        { page::integer, -0.4f, nullptr, "0" }, // never "-0"
        { page::integer, 219.49f, nullptr, "219" },
        { page::oneDecimal, 0.05f, nullptr, "0.1" },
        { page::oneDecimal, -12.0f, nullptr, "-12.0" },
        { page::boolean, 0.5f, nullptr, "true" },
        { page::boolean, 0.49f, nullptr, "false" },
        { page::choiceText, 1.9f, &names, "\"MONO\"" }, // truncated
        { page::choiceText, 7.0f, &names, "\"DIFF\"" }, // clamped
        { page::choiceText, -1.0f, &names, "\"OFF\"" },
        { page::choiceText, 1.0f, nullptr, "\"\"" }, // not a choice
        { page::choiceIndex, 10.9f, nullptr, "10" },
        { page::choiceIndex, -2.5f, nullptr, "-2" },
        { page::choiceNumber, 1.0f, &pitches, "432" },
        { page::choiceNumber, 5.0f, &pitches, "432" },
        { page::choiceNumber, 1.0f, nullptr, "0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + juce::String (c.x));
        EXPECT_EQ (page::valueText (c.kind, c.x, c.choices), c.text);
    }
}

TEST (ValueText, LeadingNumberReadsLikeAtoi)
{
    struct Case
    {
        const char* text;
        int n;
    };
    // Leading whitespace is skipped, one sign is allowed, and digits are read until the first
    // non-digit. A sign followed by a space, or no digits at all, gives 0, and overflow saturates
    // at the int limits.
    const Case cases[] = {
        { "432", 432 },
        { "  -12abc", -12 },
        { "+7", 7 },
        { "\t\n 3 4", 3 },
        { "C#", 0 },
        { "", 0 },
        { "- 5", 0 },
        { "99999999999999", 2147483647 },
        { "-99999999999999", -2147483647 - 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (page::leadingInt (c.text), c.n) << c.text;
}

TEST (JsString, EscapesWhatAScriptLiteralCannotHoldRaw)
{
    EXPECT_EQ (page::jsString ("MONO"), "\"MONO\"");
    EXPECT_EQ (page::jsString (""), "\"\"");
    EXPECT_EQ (page::jsString (juce::String::fromUTF8 ("a\"b\\c\nd\te\xc3\xa9")),
        "\"a\\\"b\\\\c\\nd\\u0009e\\u00e9\"");
    EXPECT_EQ (page::jsString ("it's\r"), "\"it's\\r\"");
    EXPECT_EQ (page::jsString (juce::String::fromUTF8 ("\x7f\x01 ~")), "\"\\u007f\\u0001 ~\"");
    // U+20AC stays one unit; U+1F600 becomes its surrogate pair.
    EXPECT_EQ (page::jsString (juce::String::fromUTF8 ("\xe2\x82\xac")), "\"\\u20ac\"");
    EXPECT_EQ (page::jsString (juce::String::fromUTF8 ("x\xf0\x9f\x98\x80y")), "\"x\\ud83d\\ude00y\"");
}

TEST (ChoiceFromVar, ByTextIndexBooleanAndNumber)
{
    const juce::StringArray audition { "OFF", "MONO", "DIFF" };
    const juce::StringArray pitch { "440", "432" };
    const juce::StringArray keys { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };

    struct Case
    {
        const juce::StringArray* choices;
        juce::var value;
        bool byNumber;
        int index;
        const char* what;
    };
    // In text mode a string is matched case-blind after trimming. A string that matches nothing
    // but holds a number is taken as an index ("7" clamps to 2). Booleans give 1 or 0, numbers are
    // truncated and clamped, and void, NaN and unmatched text give 0. In number mode the value is
    // rounded and compared with the numbers in the choice texts, so 439.5 rounds to 440 and gives
    // 0.
    const Case cases[] = {
        { &audition, "mono", false, 1, "text, case ignored" },
        { &audition, "  Diff ", false, 2, "padded text" },
        { &audition, "7", false, 2, "text number clamped" },
        { &audition, true, false, 1, "boolean true" },
        { &audition, false, false, 0, "boolean false" },
        { &audition, 1.9, false, 1, "number truncated" },
        { &audition, -3, false, 0, "negative clamped" },
        { &audition, "LOUD", false, 0, "no match, no number" },
        { &audition, juce::var(), false, 0, "void" },
        { &audition, std::numeric_limits<double>::quiet_NaN(), false, 0, "NaN" },
        { &audition, 1.0e300, false, 2, "huge" },
        { &pitch, 432, true, 1, "number" },
        { &pitch, 431.6, true, 1, "rounded" },
        { &pitch, "432", true, 1, "text" },
        { &pitch, 445, true, 0, "no match" },
        { &pitch, 439.5, true, 0, "rounds to 440" },
        { &pitch, juce::var(), true, 0, "void" },
        { &keys, 3, false, 3, "index" },
        { &keys, "c#", false, 4, "text, case ignored" },
        { &keys, 12, false, 11, "clamped" },
        { &keys, "G", false, 10, "text" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (page::choiceFromVar (c.value, *c.choices, c.byNumber), c.index) << c.what;
}

TEST (SwitchValue, OnlyExactTextsSwitchOn)
{
    struct Case
    {
        juce::var value;
        bool on;
    };
    // A string switches on only if it is exactly "true" or "1". A number switches on when it is
    // non-zero, and void is off.
    const Case cases[] = {
        { "true", true },
        { "1", true },
        { "TRUE", false },
        { "yes", false },
        { "", false },
        { 2, true },
        { 0, false },
        { 0.25, true },
        { true, true },
        { false, false },
        { juce::var(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (page::isOn (c.value), c.on) << c.value.toString();
}

TEST (MetersCall, FullTextAndTheRegionClamp)
{
    kr::stereo::Meters m;
    for (int i = 0; i < 10; ++i)
    {
        m.bandCorr[i] = 0.0f;
        m.bandHeld[i] = 1.0f;
    }
    m.correlation = 1.0f;
    m.monoLoss = 0.0f;
    m.given = 100.0f;

    // The arguments after the meters are the base width and the low, mid and high trims.
    // Correlation and band correlations print with three decimals, monoLoss with two and given
    // with one. A band counts as held only when its held value is below 1.
    EXPECT_EQ (page::metersJs (m, 100.0, 0.0, 0.0, 0.0),
        "if(window.KR&&KR.setMeters)KR.setMeters({correlation:1.000,monoLoss:0.00,"
        "bandCorr:[0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000],"
        "bandHeld:[false,false,false,false,false,false,false,false,false,false],"
        "bandGiven:[100.0,100.0,100.0,100.0,100.0,100.0,100.0,100.0,100.0,100.0],"
        "given:100.0});");

    // Bands 7-9 get 200 + 50 = 250, clamped to 220, while the other regions stay at the base
    // width.
    const auto wide = page::metersJs (m, 200.0, 0.0, 0.0, 50.0);
    EXPECT_TRUE (wide.contains ("bandGiven:[200.0,200.0,200.0,200.0,200.0,200.0,200.0,220.0,220.0,220.0]")) << wide;

    // Negative values, held bands and the region split 0-2 / 3-6 / 7-9.
    m.correlation = -0.5f;
    m.monoLoss = -3.257f;
    m.bandCorr[0] = -0.1234f;
    m.bandHeld[2] = 0.5f;
    m.bandHeld[3] = 0.989f;
    m.bandHeld[6] = 0.0f;
    m.given = 87.25f;
    // Bands 0-2 get 100 - 150, clamped to 0, and bands 7-9 get 100. Bands 3-6 get 120 scaled by
    // the held value: 120 × 0.989 prints as 118.7, and a held value of 0 gives 0.0.
    const auto held = page::metersJs (m, 100.0, -150.0, 20.0, 0.0);
    EXPECT_EQ (held,
        "if(window.KR&&KR.setMeters)KR.setMeters({correlation:-0.500,monoLoss:-3.26,"
        "bandCorr:[-0.123,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000],"
        "bandHeld:[false,false,true,true,false,false,true,false,false,false],"
        "bandGiven:[0.0,0.0,0.0,118.7,120.0,120.0,0.0,100.0,100.0,100.0],"
        "given:87.2});");
}

TEST (MetersCall, ReadsTheRegionWidthsFromTheParameters)
{
    OrvaneProcessor proc;
    setPlain (proc, ids::width, 150.0f);
    setPlain (proc, ids::trimLow, -50.0f);
    setPlain (proc, ids::trimMid, 10.0f);
    setPlain (proc, ids::trimHigh, 50.0f);
    kr::stereo::Meters m;
    for (int i = 0; i < 10; ++i)
        m.bandHeld[i] = 1.0f;
    // This overload reads the width and trims from the parameters, so 150 with -50, 10 and 50
    // gives 100, 160 and 200 per region.
    const auto js = page::metersJs (m, proc.parameters);
    EXPECT_TRUE (js.contains ("bandGiven:[100.0,100.0,100.0,160.0,160.0,160.0,160.0,200.0,200.0,200.0]")) << js;
}

// The meters call is built about 30 times a second for as long as the editor is
// open: its text goes into one buffer, with no allocation per number.
TEST (MetersCall, BuiltWithTwoAllocations)
{
    kr::stereo::Meters m;
    for (int i = 0; i < 10; ++i)
    {
        m.bandCorr[i] = -0.987f + 0.1f * (float) i;
        m.bandHeld[i] = 0.5f;
    }
    m.correlation = -0.999f;
    m.monoLoss = -12.345f;
    m.given = 219.95f;

    long allocations = 0;
    juce::String js;
    {
        // Only allocations made while the scope is alive are counted, which includes assigning the
        // result to js; the count is read before the scope closes.
        alloc_test::CountAllocations scope;
        js = page::metersJs (m, 220.0, 50.0, -50.0, 0.0);
        allocations = scope.count();
    }
    EXPECT_TRUE (js.startsWith ("if(window.KR&&KR.setMeters)KR.setMeters({correlation:-0.999,monoLoss:-12.35,")) << js;
    // The working buffer and the returned text.
    EXPECT_LE (allocations, 2) << js;
}

TEST (AssistCalls, Texts)
{
    // Width rounds half up (87.5 gives 88, 87.49 gives 87), and output is always 0 in this call.
    EXPECT_EQ (page::assistResultJs (87.5), "if(window.KR&&KR.assistResult)KR.assistResult({width:88,output:0});");
    EXPECT_EQ (page::assistResultJs (87.49), "if(window.KR&&KR.assistResult)KR.assistResult({width:87,output:0});");
    EXPECT_EQ (juce::String (page::assistListeningJs), "if(window.KR&&KR.setAssist)KR.setAssist('listening');");
    EXPECT_EQ (juce::String (page::assistIdleJs), "if(window.KR&&KR.setAssist)KR.setAssist('idle');");
}

TEST (Provider, ServesTheDocumentForPathsWithoutAFullStopInTheLastSegment)
{
    // A full stop in an earlier segment, as in "/assets.d/panel", does not stop the page from
    // being served. Only the last segment decides.
    for (const char* path : { "/", "", "/panel", "/assets.d/panel", "panel" })
    {
        SCOPED_TRACE (path);
        const auto resource = WebUiEditor::provide (path);
        ASSERT_TRUE (resource.has_value());
        EXPECT_EQ (resource->mimeType, "text/html");
        // The whole document, byte for byte.
        ASSERT_EQ (resource->data.size(), (size_t) BinaryData::Orvane_embed_htmlSize);
        EXPECT_EQ (std::memcmp (resource->data.data(), BinaryData::Orvane_embed_html,
                       (size_t) BinaryData::Orvane_embed_htmlSize),
            0);
    }
    // Any last segment that holds a full stop, even a bare ".", gets no resource.
    for (const char* path : { "/index.html", "/favicon.ico", "panel.", "/a/b.c", "." })
        EXPECT_FALSE (WebUiEditor::provide (path).has_value()) << path;
}

TEST (Provider, TheEmbeddedDocumentIsTheWholePage)
{
    // A UTF-8 byte-order mark leads: it is what makes the web view read the page as UTF-8.
    const unsigned char bom[] = { 0xef, 0xbb, 0xbf };
    // More than three bytes are needed so that decoding after the byte-order mark has text to
    // read.
    ASSERT_GT (BinaryData::Orvane_embed_htmlSize, 3);
    EXPECT_EQ (std::memcmp (BinaryData::Orvane_embed_html, bom, sizeof (bom)), 0);
    const auto* text = BinaryData::Orvane_embed_html + 3;
    const juce::String page = juce::String::fromUTF8 (text, BinaryData::Orvane_embed_htmlSize - 3);
    EXPECT_TRUE (page.trimStart().startsWithIgnoreCase ("<!doctype html")) << page.substring (0, 40);
    EXPECT_TRUE (page.trimEnd().endsWithIgnoreCase ("</html>"));
    EXPECT_TRUE (page.contains ("id=\"ov-root\""));
}

TEST (EmbedFix, ThePageTestsApplyTheScriptTheEditorSends)
{
    // juce::File gives empty text for a file it cannot read, so a wrong harness path fails at the
    // next check rather than later.
    const auto harness = juce::File (ORVANE_PAGE_HARNESS).loadFileAsString();
    ASSERT_TRUE (harness.isNotEmpty());
    // The harness holds it as a double-quoted literal, so the script has no character
    // such a literal would need to escape.
    EXPECT_FALSE (orvane::page::embedFixScript.containsAnyOf ("\"\\\n"));
    // The script must appear in the harness exactly as the editor holds it, wrapped in double
    // quotes. The failure message prints the script so the harness can be brought back into step.
    EXPECT_TRUE (harness.contains ("\"" + orvane::page::embedFixScript + "\""))
        << "page-harness.mjs must hold this exact script:\n"
        << orvane::page::embedFixScript;
}
