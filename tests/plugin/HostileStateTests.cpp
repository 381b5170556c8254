// Saved states a host may hand back from a damaged or doctored project. Whatever the
// blob holds, the plug-in keeps every parameter finite and inside its range, keeps
// playing, and what it then saves loads again unchanged.
#include "plugin/PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <unistd.h>

using test_support::blobFromText;
using test_support::raw;

namespace
{
std::string stateXml (const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS stateVersion=\"2\">" + children + "</PARAMS>";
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

// Every parameter finite and in range, in both the normalised and the plain value.
void expectSoundParameters (OrvaneProcessor& p, const std::string& context)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        const auto v = ranged->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << context << ": " << ranged->paramID << " = " << v;
        const auto plain = raw (p, ranged->paramID.toRawUTF8());
        const auto& range = ranged->getNormalisableRange();
        EXPECT_TRUE (std::isfinite (plain) && plain >= range.start && plain <= range.end)
            << context << ": " << ranged->paramID << " plain " << plain;
    }
}

// Noise through a prepared processor: the output must sound, and the guard must not trip.
void expectPlaysNormally (OrvaneProcessor& p, const std::string& context)
{
    test_support::prepare (p);
    const auto tripsBefore = p.outputGuard.tripCount;
    test_support::NoiseSource noise;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int block = 0; block < 8; ++block)
    {
        noise.fill (buffer);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                energy += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    }
    EXPECT_EQ (p.outputGuard.tripCount, tripsBefore) << context << ": the output guard tripped";
    EXPECT_GT (energy, 1.0e-3) << context << ": silent output";
}

void expectSameEngineSettings (const OrvaneProcessor& a, const OrvaneProcessor& b, const std::string& context)
{
    const auto x = a.parameters.snapshot(), y = b.parameters.snapshot();
    EXPECT_TRUE (x.width == y.width && x.trimLow == y.trimLow && x.trimMid == y.trimMid && x.trimHigh == y.trimHigh
        && x.monoBelow == y.monoBelow && x.outputDb == y.outputDb && x.safe == y.safe && x.autoMatch == y.autoMatch
        && x.audition == y.audition && x.centres == y.centres)
        << context << ": the restored processor plays other settings";
}

// The XML text of a saved blob (after the magic and length words).
juce::String textOf (const juce::MemoryBlock& blob)
{
    return blob.getSize() > 8 ? juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 8) : juce::String();
}

struct SavedTwice
{
    juce::MemoryBlock first, second;
};

SavedTwice saveLoadSave (OrvaneProcessor& p)
{
    SavedTwice s;
    p.getStateInformation (s.first);
    p.setStateInformation (s.first.getData(), (int) s.first.getSize());
    p.getStateInformation (s.second);
    return s;
}
} // namespace

// A number text the framework reads as NaN or infinity must not reach a parameter:
// a NaN parameter makes every block blow up, so the guard silences the plug-in for
// good, and the next save writes the NaN back into the project. NaN names no
// position, so it counts as a missing value (the default); infinities are clamped
// like any other number outside the range.
TEST (HostileState, NonFiniteNumberTextsLoadAsLegalValues)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    const Case cases[] = {
        { "width", "nan", 100.0f },
        { "width", "-NaN", 100.0f },
        { "width", "inf", 220.0f },
        { "width", "-inf", 0.0f },
        { "width", "1e999", 220.0f },
        { "monoBelow", "nan", 120.0f },
        { "monoBelow", "inf", 400.0f },
        { "monoBelow", "-inf", 20.0f },
        { "output", "nan", 0.0f },
        { "output", "-inf", -12.0f },
        { "trim_low", "nan", 0.0f },
        { "trim_high", "inf", 50.0f },
        { "safe", "nan", 1.0f },
        { "auto_match", "nan", 1.0f },
        { "tuneKey", "nan", 10.0f },
        { "tuneKey", "inf", 11.0f },
        { "pitch", "nan", 0.0f },
        { "assist_intensity", "nan", 1.0f },
        { "tuneOn", "-inf", 0.0f },
    };
    for (const auto& c : cases)
    {
        const std::string context = std::string (c.id) + "=\"" + c.text + "\"";
        OrvaneProcessor p;
        load (p, stateXml (child (c.id, c.text)));
        expectSoundParameters (p, context);
        EXPECT_FLOAT_EQ (raw (p, c.id), c.expected) << context;
        expectPlaysNormally (p, context);

        const auto saved = saveLoadSave (p);
        EXPECT_EQ (saved.first, saved.second) << context;
        EXPECT_FALSE (textOf (saved.first).containsIgnoreCase ("nan")) << context;
    }
}

// A host may write any normalised value, NaN and infinities included. The save then
// holds a finite value inside the range: for NaN the setting the engine plays in its
// place (the default, or the choice the framework makes of it), for a value beyond the
// range its nearer end. (Writing NaN out was undefined behaviour in the framework's
// number writer.)
TEST (HostileState, NonFiniteValuesFromTheHostSaveAsLegalValues)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    enum Expected
    {
        asPlayed,
        top,
        bottom
    };
    struct Case
    {
        float normalised;
        Expected expected;
    };
    const Case cases[] = { { nan, asPlayed }, { -nan, asPlayed }, { inf, top }, { -inf, bottom }, { 2.0f, top }, { -1.0f, bottom } };
    for (const char* id : { "width", "output", "safe", "tuneKey", "pitch" })
        for (const auto& c : cases)
        {
            const std::string context = std::string (id) + " set to " + std::to_string (c.normalised);
            OrvaneProcessor p;
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.params.getParameter (id));
            ASSERT_NE (param, nullptr) << id;
            param->setValueNotifyingHost (c.normalised);
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            const auto text = textOf (saved);
            ASSERT_TRUE (text.contains ("id=\"" + juce::String (id) + "\"")) << context;
            EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << context << ": " << text;

            OrvaneProcessor restored;
            restored.setStateInformation (saved.getData(), (int) saved.getSize());
            expectSoundParameters (restored, context);
            const auto& range = param->getNormalisableRange();
            if (c.expected == asPlayed)
                expectSameEngineSettings (restored, p, context);
            else
                EXPECT_FLOAT_EQ (raw (restored, id), c.expected == top ? range.end : range.start) << context;
            expectPlaysNormally (p, context);
        }
}

// Blobs that are odd but readable: the framework's reader copes, nothing crashes, the
// parameters stay sound and the state the plug-in then saves is stable.
TEST (HostileState, MalformedButReadableBlobsLeaveASoundState)
{
    struct Case
    {
        const char* what;
        std::string xml;
    };
    const std::string invalidUtf8 = "\xff\xfe\xc3\x28\xe2\x28\xa1\xf0\x28\x8c";
    const Case cases[] = {
        { "huge value text", stateXml (child ("width", std::string (1 << 20, '9'))) },
        { "huge unknown attribute", stateXml ("<PARAM id=\"width\" value=\"50\" junk=\"" + std::string (1 << 20, 'x') + "\"/>") },
        { "invalid UTF-8 in id and value", stateXml (child ("width" + invalidUtf8, invalidUtf8) + child ("output", "-2" + invalidUtf8)) },
        { "words for numbers", stateXml (child ("width", "wide") + child ("safe", "true") + child ("tuneKey", "G#")) },
        { "no id, no value", stateXml ("<PARAM value=\"3\"/><PARAM id=\"width\"/><PARAM/>") },
        { "children inside children", stateXml ("<PARAM id=\"width\" value=\"10\"><PARAM id=\"output\" value=\"5\"><X/></PARAM></PARAM>") },
        { "other element types", stateXml ("<FOO id=\"width\" value=\"33\"/>" + child ("output", "1")) },
        { "ten thousand unknown children", []
            {
                std::string children;
                for (int i = 0; i < 10000; ++i)
                    children += child ("unknown" + std::to_string (i), std::to_string (i));
                return stateXml (children);
            }() },
        { "duplicate ids", stateXml (child ("width", "10") + child ("width", "200")) },
        { "version as text", "<?xml version=\"1.0\"?><PARAMS stateVersion=\"two\">" + child ("auto_match", "1") + "</PARAMS>" },
        { "huge version", "<?xml version=\"1.0\"?><PARAMS stateVersion=\"99999999999999999999\">" + child ("width", "5") + "</PARAMS>" },
    };
    for (const auto& c : cases)
    {
        OrvaneProcessor p;
        load (p, c.xml);
        expectSoundParameters (p, c.what);
        const auto saved = saveLoadSave (p);
        EXPECT_EQ (saved.first, saved.second) << c.what;
        expectPlaysNormally (p, c.what);
    }
}

// The framework's XML reader (and the tree built from it) recurses once per element
// level. A state is two levels deep; a doctored blob of some hundred kilobytes of
// nested tags must be turned away before it can overflow the host's stack, and like
// every rejected blob it changes nothing. Run in a child process, so that a crash
// fails this test instead of ending the whole run.
TEST (HostileStateDeathTest, DeeplyNestedElementsAreRejectedWithoutCrashing)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            OrvaneProcessor p;
            test_support::setPlain (p, "width", 150.0f);
            constexpr int depth = 200000;
            std::string nested;
            nested.reserve (8 * depth);
            for (int i = 0; i < depth; ++i)
                nested += "<a>";
            for (int i = 0; i < depth; ++i)
                nested += "</a>";
            load (p, stateXml (child ("width", "20") + nested));
            std::exit (raw (p, "width") == 150.0f ? 0 : 2);
        },
        ::testing::ExitedWithCode (0), "");
}

// Text that is not UTF-8 is not a state this plug-in wrote. The framework's UTF-8
// reader trusts every lead byte and skips the continuation bytes it announces, so a
// lead byte near the end of the text makes the XML reader run past the end of its
// buffer (found by fuzzing; AddressSanitizer reports the over-read). Such a blob
// must be refused before parsing, and like every refused blob it changes nothing.
// Each case runs in a child process, so an over-read or crash fails only this test.
TEST (HostileStateDeathTest, TextThatIsNotUtf8IsRejectedWithoutReadingPastTheBlob)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    struct Case
    {
        const char* what;
        std::string text;
        int lengthWord;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS stateVersion=\"2\">";
    const Case cases[] = {
        // The fuzzer's input: a run of 0xff inside the declaration, length word past the end.
        { "lead bytes in the declaration",
            "<?xml version=\"1.0" + std::string (44, '\xff') + "\" encoding=\"UTF-8\"?> <PARAMS stateVersion=",
            0x7fffffff },
        { "a four-byte lead as the last byte", head + child ("width", "20") + "</PARAMS>\xf0", -1 },
        { "a truncated sequence in a value", head + child ("width", "20\xe2\x82") + "</PARAMS>", -1 },
        { "a byte that is never UTF-8 in a value", head + child ("width", "20\xff") + "</PARAMS>", -1 },
        // Valid UTF-8, but the reader peeks past "<" and "<!" at the very end of the text.
        { "text ending in a bare tag opener", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <", 0x7fffffff },
        { "text ending in a markup declaration opener", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <!", 0x7fffffff },
        { "text ending in a comment opener", head + "<!-", 0x7fffffff },
    };
    for (const auto& c : cases)
    {
        EXPECT_EXIT (
            {
                OrvaneProcessor p;
                test_support::setPlain (p, "width", 150.0f);
                juce::MemoryBlock blob;
                {
                    juce::MemoryOutputStream out (blob, false);
                    out.writeInt (0x21324356);
                    out.writeInt (c.lengthWord >= 0 ? c.lengthWord : (int) c.text.size());
                    out.write (c.text.data(), c.text.size()); // no zero byte after a length past the end
                    if (c.lengthWord < 0)
                        out.writeByte (0);
                }
                p.setStateInformation (blob.getData(), (int) blob.getSize());
                std::exit (raw (p, "width") == 150.0f ? 0 : 2);
            },
            ::testing::ExitedWithCode (0), "")
            << c.what;
    }
}

// A processing instruction between child elements followed by text sends the
// framework's XML reader round one loop for ever (it skips the instruction, sees text,
// rolls back to before the instruction and starts again): a damaged project would
// freeze the host while it loads. Found by fuzzing. A saved state holds no
// instruction after its declaration, so such a blob must be refused before parsing.
// The child process has a watchdog far beyond any parse of these few bytes, so a hang
// fails this test instead of stalling the run.
TEST (HostileStateDeathTest, ProcessingInstructionAmongChildrenIsRejectedWithoutHanging)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const std::string texts[] = {
        stateXml ("<?x?>a"),
        stateXml (child ("width", "20") + "<?xml version=\"1.0\"?> text"),
    };
    for (const auto& text : texts)
    {
        EXPECT_EXIT (
            {
                alarm (20);
                OrvaneProcessor p;
                test_support::setPlain (p, "width", 150.0f);
                load (p, text);
                std::exit (raw (p, "width") == 150.0f ? 0 : 2);
            },
            ::testing::ExitedWithCode (0), "")
            << text;
    }
}

// The framework binds each parameter to the first child carrying its "id", whatever
// the child's type, and follows later duplicates as they change; the one-shot
// switches are forced off only in the first "PARAM" child. A doctored blob with a
// duplicate or a differently typed child must still load AUDITION and ASSIST Run
// off (ASSIST Run on would start a run as the project opens), and what loads must
// save and load again to the same values. Found by fuzzing.
TEST (HostileState, DuplicateAndMistypedChildrenCannotSmuggleValuesIn)
{
    struct Case
    {
        const char* what;
        std::string children;
    };
    const Case cases[] = {
        { "audition in another element type", "<X id=\"audition\" value=\"2\"/>" },
        { "audition twice", child ("audition", "0") + child ("audition", "2") },
        { "assist_run in another element type", "<X id=\"assist_run\" value=\"1\"/>" },
        { "assist_run twice", child ("assist_run", "0") + child ("assist_run", "1") },
        { "tuneKey twice", child ("tuneKey", "3") + child ("tuneKey", "7") },
        { "auto_match in another element type and as PARAM", "<Y id=\"auto_match\" value=\"0\"/>" + child ("auto_match", "1") },
    };
    for (const auto& c : cases)
    {
        OrvaneProcessor p;
        load (p, stateXml (c.children));
        EXPECT_EQ (raw (p, "audition"), 0.0f) << c.what;
        EXPECT_EQ (raw (p, "assist_run"), 0.0f) << c.what;
        EXPECT_FALSE (p.assistRun.takeRunRequest()) << c.what << ": loading the project asked for an ASSIST run";

        std::vector<float> loaded;
        for (auto* param : p.getParameters())
            loaded.push_back (param->getValue());
        const auto saved = saveLoadSave (p);
        for (int i = 0; i < p.getParameters().size(); ++i)
            EXPECT_EQ (p.getParameters()[i]->getValue(), loaded[(size_t) i])
                << c.what << ": reloading the plug-in's own save changed parameter " << i;
        EXPECT_EQ (saved.first, saved.second) << c.what;
    }
}

// An element that repeats its "value" attribute left two values in the tree: the
// parameter read the first, but a save wrote the last, so a blob could carry an
// AUDITION of DIFF through a load and into the next save. Found by fuzzing.
TEST (HostileState, RepeatedAttributesCannotCarryValuesIntoASave)
{
    OrvaneProcessor p;
    load (p, stateXml ("<PARAM id=\"audition\" value=\"0\" value=\"2\"/>"
                       "<PARAM id=\"assist_run\" value=\"0\" value=\"1\"/>"
                       "<PARAM id=\"width\" value=\"150\" value=\"20\"/>"
                       "<PARAM id=\"outGut\" value=\"0\" id=\"tuneKey\" value=\"3\"/>"));
    EXPECT_EQ (raw (p, "audition"), 0.0f);
    EXPECT_EQ (raw (p, "tuneKey"), 10.0f) << "the child is \"outGut\" for the parameter, and so for the save";
    EXPECT_EQ (raw (p, "width"), 150.0f);

    juce::MemoryBlock first, second;
    p.getStateInformation (first);
    const std::string text (static_cast<const char*> (first.getData()) + 8, first.getSize() - 9);
    EXPECT_NE (text.find ("<PARAM id=\"audition\" value=\"0"), std::string::npos) << text;
    EXPECT_NE (text.find ("<PARAM id=\"assist_run\" value=\"0"), std::string::npos) << text;
    EXPECT_NE (text.find ("<PARAM id=\"width\" value=\"150"), std::string::npos) << text;

    p.setStateInformation (first.getData(), (int) first.getSize());
    p.getStateInformation (second);
    EXPECT_EQ (first, second) << "a save loads back to itself";
}
