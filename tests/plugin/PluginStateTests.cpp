/*
 * Tests the processor's saved state blob and what loading does with damaged, old, unknown or
 * out-of-range content. The blob is an eight-byte header (a four-character tag and a little-endian
 * length word), then the XML parameter text, then a trailing zero byte. The helpers below write
 * XML text, and test_support's blobFromText turns that text into a blob, optionally with a chosen
 * length word. Each test loads a blob through setStateInformation and reads the result back
 * through raw or savedText. The editor size travels in the same blob and must never land in the
 * parameter tree.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/PluginState.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using test_support::blobFromText;
using test_support::raw;
using test_support::setPlain;

namespace
{
// Attributes must carry their own leading space: paramsXml(" stateVersion=\"2\"", "") gives the
// declaration, one space, then <PARAMS stateVersion="2"></PARAMS>. The tag argument lets tests try
// other root names.
std::string paramsXml (const std::string& attributes, const std::string& children, const std::string& tag = "PARAMS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + attributes + ">" + children + "</" + tag + ">";
}

// Writes one parameter child in the form the saved text uses, so saved text can be searched for it
// as a plain string.
std::string child (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

std::string savedText (OrvaneProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    // Skips the eight-byte header and drops the final zero byte, hence size minus nine: a 109-byte
    // block yields 100 characters of XML.
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

// A processor moved away from every default, so that a rejected blob would show.
struct StateFixture : ::testing::Test
{
    OrvaneProcessor p;
    // expectUntouched checks exactly these three values. A blob that resets parameters instead of
    // being refused therefore fails there.
    void SetUp() override
    {
        setPlain (p, "width", 150.0f);
        setPlain (p, "output", -3.5f);
        setPlain (p, "auto_match", 0.0f);
    }
    void expectUntouched()
    {
        EXPECT_FLOAT_EQ (raw (p, "width"), 150.0f);
        EXPECT_FLOAT_EQ (raw (p, "output"), -3.5f);
        EXPECT_FLOAT_EQ (raw (p, "auto_match"), 0.0f);
    }
};
} // namespace

TEST (PluginState, FreshBlobLayoutAndChildOrder)
{
    OrvaneProcessor p;
    juce::MemoryBlock block;
    block.setSize (3, true); // must be replaced, not appended to
    p.getStateInformation (block);

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // The length word is read little-endian: bytes 10 02 00 00 give 0x210 = 528, so the block must
    // be 528 + 9 = 537 bytes.
    const uint32_t n = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    EXPECT_EQ (n + 9, block.getSize());
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = savedText (p);
    // The saved text is a single line, and the prefix check below expects the declaration and root
    // joined by one space.
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS stateVersion=\"2\" program=\"Default\">", 0), 0u) << text;

    // The ids are listed in ascending order. Each search starts at the previous match, so a
    // missing id or one out of this order fails.
    const char* expectedOrder[] = { "assist_intensity", "assist_run", "audition", "auto_match", "monoBelow", "output",
        "pitch", "safe", "trim_high", "trim_low", "trim_mid", "tuneKey", "tuneOn", "width" };
    size_t at = 0;
    for (auto* id : expectedOrder)
    {
        const auto pos = text.find ("<PARAM id=\"" + std::string (id) + "\" value=\"", at);
        ASSERT_NE (pos, std::string::npos) << id << " missing or out of order in " << text;
        at = pos;
    }
}

TEST_F (StateFixture, RejectedBlobsChangeNothing)
{
    // Loaded as it stands, good would set width to 20. Each case spoils it in one way, so a load
    // that slips through shows as a changed width.
    const auto good = paramsXml (" stateVersion=\"2\"", child ("width", "20"));
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    std::vector<Case> cases;
    // Only the header is kept: a length word but no text after it.
    cases.push_back ({ "eight bytes", juce::MemoryBlock (blobFromText (good).getData(), 8) });
    cases.push_back ({ "empty", juce::MemoryBlock() });
    auto wrongMagic = blobFromText (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    cases.push_back ({ "wrong magic", wrongMagic });
    cases.push_back ({ "length zero", blobFromText (good, 0) });
    // 0x80000000 read as a signed 32-bit int is the most negative value, so the length is below
    // zero.
    cases.push_back ({ "negative length", blobFromText (good, (int) 0x80000000u) });
    cases.push_back ({ "not xml", blobFromText ("<<<not xml") });
    cases.push_back ({ "other root", blobFromText (paramsXml (" stateVersion=\"2\"", child ("width", "20"), "STATE")) });
    // Otherwise good XML with one zero byte ahead of it must also be refused.
    cases.push_back ({ "text starts with zero", blobFromText (std::string (1, '\0') + good) });

    for (auto& c : cases)
    {
        p.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        expectUntouched();
        // HasFailure counts every failure so far in the test. Once one case fails, every later
        // case reports as well, so the first name printed is the one that broke.
        if (HasFailure())
            FAIL() << c.what;
    }
    // A null pointer with a nonzero size is refused as a whole.
    p.setStateInformation (nullptr, 100);
    expectUntouched();
}

TEST_F (StateFixture, LengthWordPastTheEndIsCutToTheData)
{
    // 1 << 30 claims far more text than the blob holds. Width still loads as 20, so the length is
    // cut to the bytes actually present.
    const auto blob = blobFromText (paramsXml (" stateVersion=\"2\"", child ("width", "20")), 1 << 30);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (raw (p, "width"), 20.0f);
}

TEST_F (StateFixture, LowerCaseRootIsAccepted)
{
    const auto blob = blobFromText (paramsXml (" stateVersion=\"2\"", child ("width", "42"), "params"));
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (raw (p, "width"), 42.0f);
}

TEST_F (StateFixture, VersionBeforeTwoLoadsWithOutputMatchOff)
{
    struct Case
    {
        const char* attributes;
        float expectedMatch;
    };
    // With no stateVersion, or with version 0 or 1, auto_match is forced off even though the child
    // says 1. Only version 2 keeps the saved value.
    const Case cases[] = { { "", 0.0f }, { " stateVersion=\"0\"", 0.0f }, { " stateVersion=\"1\"", 0.0f },
        { " stateVersion=\"2\"", 1.0f } };
    for (const auto& c : cases)
    {
        // Reset before each case so that a 1 loaded by one case cannot carry into the next.
        setPlain (p, "auto_match", 0.0f);
        const auto blob = blobFromText (paramsXml (c.attributes, child ("auto_match", "1")));
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (raw (p, "auto_match"), c.expectedMatch) << "attributes: '" << c.attributes << "'";
    }
}

TEST_F (StateFixture, SkinIsDroppedUnknownChildrenSurviveValuesAreClamped)
{
    // skin appears both as a PARAM child and as the id of another element. Width 500 lies beyond
    // the range, monoBelow 119.6 is off its grid, and futureKnob is unknown.
    const auto blob = blobFromText (paramsXml (" stateVersion=\"2\"",
        child ("skin", "3") + "<OTHER id=\"skin\"/>" + child ("width", "500")
            + child ("monoBelow", "119.6") + child ("futureKnob", "7")));
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    // 500 is clamped to 220, and 119.6 lands on 120.
    EXPECT_FLOAT_EQ (raw (p, "width"), 220.0f);
    EXPECT_FLOAT_EQ (raw (p, "monoBelow"), 120.0f);
    EXPECT_FLOAT_EQ (raw (p, "output"), -3.5f); // no child: keeps its value

    const auto text = savedText (p);
    // The text "skin" appears nowhere, so both elements carrying it are gone. futureKnob is
    // written back unchanged.
    EXPECT_EQ (text.find ("skin"), std::string::npos) << text;
    EXPECT_NE (text.find ("<PARAM id=\"futureKnob\" value=\"7\"/>"), std::string::npos) << text;
    EXPECT_NE (text.find ("id=\"output\""), std::string::npos) << text;
}

TEST_F (StateFixture, AuditionAndAssistRunNeverLoadOrSaveAsOn)
{
    const auto blob = blobFromText (paramsXml (" stateVersion=\"2\"", child ("audition", "2") + child ("assist_run", "1")));
    // Idle first, so a run request seen afterwards can only have come from the load.
    p.assistRun.returnToIdle();
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (raw (p, "audition"), 0.0f);
    EXPECT_FLOAT_EQ (raw (p, "assist_run"), 0.0f);
    EXPECT_FALSE (p.assistRun.takeRunRequest());

    setPlain (p, "audition", 1.0f);
    const auto text = savedText (p);
    // Saved as 0 even while live audition is 1. The prefix match accepts any number that starts
    // with 0.
    EXPECT_NE (text.find ("<PARAM id=\"audition\" value=\"0"), std::string::npos) << text;
    EXPECT_FLOAT_EQ (raw (p, "audition"), 1.0f); // saving leaves the monitor where the user put it
}

TEST (PluginState, SaveAndRestoreRoundTripsEveryParameter)
{
    OrvaneProcessor a, b;
    setPlain (a, "width", 173.0f);
    setPlain (a, "monoBelow", 57.0f);
    setPlain (a, "trim_high", -12.0f);
    setPlain (a, "tuneKey", 3.0f);
    setPlain (a, "pitch", 1.0f);
    setPlain (a, "safe", 0.0f);
    juce::MemoryBlock block;
    a.getStateInformation (block);
    b.setStateInformation (block.getData(), (int) block.getSize());
    // Compares normalized values across the host-facing parameter list, so parameters not set
    // above are checked too.
    for (auto* param : a.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        EXPECT_FLOAT_EQ (b.params.getParameter (ranged->getParameterID())->getValue(), ranged->getValue())
            << ranged->getParameterID();
    }
}

TEST (PluginState, SetInTreeSetsFirstMatchOrAppends)
{
    juce::ValueTree tree ("PARAMS");
    juce::ValueTree first ("PARAM"), second ("PARAM");
    first.setProperty ("id", "width", nullptr);
    second.setProperty ("id", "width", nullptr);
    second.setProperty ("value", 9.0, nullptr);
    tree.appendChild (first, nullptr);
    tree.appendChild (second, nullptr);

    // Only the first child whose id matches is written; the duplicate keeps its 9.
    orvane::setInTree (tree, "width", 0.0f);
    EXPECT_EQ ((double) first.getProperty ("value"), 0.0);
    EXPECT_EQ ((double) second.getProperty ("value"), 9.0);

    // No child has id audition, so a new one is appended last, with its value stored as a double.
    orvane::setInTree (tree, "audition", 0.0f);
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (2).getProperty ("id").toString(), "audition");
    EXPECT_TRUE (tree.getChild (2).getProperty ("value").isDouble());
}

TEST_F (StateFixture, TheEditorsSizeTravelsWithTheStateAndNeverReachesTheParameterTree)
{
    // The scale is set on the view model, not through any parameter.
    p.viewModel().setEditorScale (1.5);
    juce::MemoryBlock block;
    p.getStateInformation (block);

    OrvaneProcessor other;
    other.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_DOUBLE_EQ (other.viewModel().editorScale(), 1.5);
    EXPECT_FLOAT_EQ (raw (other, "width"), 150.0f);
    EXPECT_FALSE (other.params.state.getChildWithName ("EDITOR").isValid());
    EXPECT_FALSE (p.params.state.getChildWithName ("EDITOR").isValid()) << "saving must not touch the live tree";
}

TEST_F (StateFixture, EditorSizesFromABlobAreClampedOrRefused)
{
    namespace size = kr::editor_size;
    struct Case
    {
        const char* what;
        std::string children;
        double expected;
    };
    const auto editor = [] (const std::string& scale)
    { return "<EDITOR scale=\"" + scale + "\"/>"; };
    // Numbers outside the limits are clamped to the nearer limit. Text that is not a plain finite
    // number, or is missing, gives the default scale rather than keeping the previous one. The 1.9
    // set before each load makes that difference show.
    const Case cases[] = {
        { "a state from before the editor could be resized", "", size::defaultScale },
        { "within the limits", editor ("1.25"), 1.25 },
        { "below the smallest", editor ("0.1"), size::minScale },
        { "negative", editor ("-3"), size::minScale },
        { "past the largest", editor ("9"), size::maxScale },
        { "beyond a double's range", editor ("1e999"), size::defaultScale },
        { "not a number", editor ("nan"), size::defaultScale },
        { "infinite", editor ("inf"), size::defaultScale },
        { "text after the number", editor ("1.5x"), size::defaultScale },
        { "a decimal comma", editor ("1,5"), size::defaultScale },
        { "empty", editor (""), size::defaultScale },
        { "no scale at all", "<EDITOR/>", size::defaultScale },
        { "two elements: the first counts", editor ("1.75") + editor ("0.8"), 1.75 },
        { "a repeated attribute: the first counts", "<EDITOR scale=\"1.75\" scale=\"0.8\"/>", 1.75 },
    };
    for (const auto& c : cases)
    {
        p.viewModel().setEditorScale (1.9); // what a state without a size must not keep
        const auto blob = blobFromText (paramsXml (" stateVersion=\"2\"", child ("width", "42") + c.children));
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_DOUBLE_EQ (p.viewModel().editorScale(), c.expected) << c.what;
        EXPECT_FLOAT_EQ (raw (p, "width"), 42.0f) << c.what << ": the parameters still load";
        // Whatever the EDITOR content, no EDITOR child is left in the parameter tree after a load.
        EXPECT_FALSE (p.params.state.getChildWithName ("EDITOR").isValid()) << c.what;
    }

    // A blob refused whole leaves the size as it was.
    p.viewModel().setEditorScale (1.9);
    // Both loads are refused whole: a null pointer, and a root other than PARAMS even though it
    // holds a valid EDITOR child.
    p.setStateInformation (nullptr, 100);
    const auto other = blobFromText (paramsXml (" stateVersion=\"2\"", editor ("1.25"), "STATE"));
    p.setStateInformation (other.getData(), (int) other.getSize());
    EXPECT_DOUBLE_EQ (p.viewModel().editorScale(), 1.9);
}

TEST (PluginState, TheViewModelKeepsTheEditorSizeWithinTheLimits)
{
    namespace size = kr::editor_size;
    OrvaneProcessor p;
    EXPECT_DOUBLE_EQ (p.viewModel().editorScale(), size::defaultScale);
    // setEditorScale clamps NaN and infinity to the largest scale. A blob carrying the same texts
    // gives the default instead.
    const std::pair<double, double> cases[] = { { 1.3, 1.3 }, { 0.2, size::minScale }, { 7.0, size::maxScale },
        { std::numeric_limits<double>::quiet_NaN(), size::maxScale }, { std::numeric_limits<double>::infinity(), size::maxScale } };
    for (const auto& [asked, kept] : cases)
    {
        p.viewModel().setEditorScale (asked);
        EXPECT_DOUBLE_EQ (p.viewModel().editorScale(), kept) << asked;
    }
}
