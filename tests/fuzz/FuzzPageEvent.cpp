// Any payload the page (or anything pretending to be it) may send as a "krparam"
// event: the handler must not crash, must keep every parameter sound, must leave no
// host change gesture open once the editor is gone, and the scripts the editor then
// sends to the page must stay well-formed.
#include "FuzzSupport.h"

#include "editor/PageProtocol.h"
#include "editor/WebUiEditor.h"
#include "plugin/StrictUtf8.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
OrvaneProcessor* processor = nullptr;
juce::TemporaryFile* presetFolder = nullptr;
juce::MemoryBlock baselineState;
juce::ValueTree baselineTree;
double clockMs = 0.0;

// Counts gesture begins and ends per parameter index, as a host would.
struct GestureCounter : juce::AudioProcessorListener
{
    std::map<int, int> open;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (++open[index] > 1)
            fuzz_support::fail ("a second gesture began before the first ended");
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (--open[index] < 0)
            fuzz_support::fail ("a gesture ended that never began");
    }
};

const char* const knownBinds[] = {
    "__warmup__",
    "brand.site",
    "help.manual",
    "help.tooltips",
    "assist.run",
    "assist.cancel",
    "assist.apply",
    "tune.on",
    "tune.key",
    "pitch",
    "width",
    "trim.low",
    "trim.mid",
    "trim.high",
    "mono.below",
    "safe",
    "audition",
    "output",
    "output.match",
    "assist.intensity",
    "Width",
    "",
    "assist_run",
    "page.ready",
    "edit.undo",
    "edit.redo",
    "edit.end",
    "preset.factory",
    "preset.user",
    "preset.save",
    "preset.rename",
    "preset.remove",
    "preset.refresh",
    "ab.switch",
    "ab.copy",
};

// Longer than any bind, number or choice the handler reads, so every path a long
// text can take is reached; far longer texts only cost time.
constexpr int longTextBytes = 4096;

// Text as the bridge hands it over. The page's event arrives as JSON that the
// framework's JSON reader turns into strings, always well-formed UTF-8; what the
// page's script wrote can still be any UTF-16 units, lone surrogates and controls
// included. (Bytes that are not UTF-8 never get that far, and the framework's strings
// require it: iterating one can step past its end.)
juce::String textOf (const std::string& bytes)
{
    // The framework's own check passes sequences its strings then walk past their end.
    if (orvane::isStrictUtf8 (bytes.data(), (int) bytes.size()))
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    std::vector<juce::juce_wchar> units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (const auto u = (juce::juce_wchar) ((unsigned char) bytes[i] | ((unsigned char) bytes[i + 1] << 8)); u != 0)
            units.push_back (u);
    units.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (units.data()));
}

juce::String someText (FuzzedDataProvider& in)
{
    const auto bytes = in.ConsumeRandomLengthString (64);
    const auto text = textOf (bytes);
    switch (in.ConsumeIntegralInRange (0, 3))
    {
        case 0: return text;
        case 1: return juce::String (bytes.size()) + " " + text;
        case 2: // long
            return juce::String::repeatedString (text,
                in.ConsumeIntegralInRange (1, longTextBytes / (int) std::max<std::size_t> (1, bytes.size())));
        default: return knownBinds[in.ConsumeIntegralInRange<std::size_t> (0, std::size (knownBinds) - 1)];
    }
}

double someNumber (FuzzedDataProvider& in)
{
    constexpr double special[] = {
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::denorm_min(),
        1e30,
        -1e30,
        0.5,
        -0.5,
        2.5,
        431.6,
        432.0,
        445.0,
        (double) std::numeric_limits<std::int64_t>::max(),
        3e9,
        -3e9,
    };
    if (in.ConsumeBool())
        return special[in.ConsumeIntegralInRange<std::size_t> (0, std::size (special) - 1)];
    return in.ConsumeFloatingPoint<double>();
}

juce::var someValue (FuzzedDataProvider& in, int depth)
{
    const int kinds = depth < 6 ? 9 : 7;
    switch (in.ConsumeIntegralInRange (0, kinds - 1))
    {
        case 0: return {};
        case 1: return in.ConsumeBool();
        case 2: return in.ConsumeIntegral<int>();
        case 3: return (juce::int64) in.ConsumeIntegral<std::int64_t>();
        case 4: return someNumber (in);
        case 5: return someText (in);
        case 6:
        {
            const auto bytes = in.ConsumeBytes<std::uint8_t> (16);
            return juce::var (juce::MemoryBlock (bytes.data(), bytes.size()));
        }
        case 7:
        {
            juce::Array<juce::var> items;
            for (int n = in.ConsumeIntegralInRange (0, 4); --n >= 0;)
                items.add (someValue (in, depth + 1));
            return items;
        }
        default:
        {
            auto* object = new juce::DynamicObject();
            for (int n = in.ConsumeIntegralInRange (0, 4); --n >= 0;)
            {
                const juce::Identifier key (in.ConsumeBool() ? juce::String ("value") : "k" + someText (in).substring (0, 8));
                // A repeated key's last value wins, as in the framework's JSON reader. Set
                // over the old one, the framework would first compare the two, and its
                // comparison turns a NaN (which no JSON can carry) into an int.
                object->removeProperty (key);
                object->setProperty (key, someValue (in, depth + 1));
            }
            return juce::var (object);
        }
    }
}

// The payload as the framework hands it over, already parsed. (Its JSON reader is
// the framework's own and not fuzzed here: integer literals beyond 64 bits overflow
// a signed integer inside it, which UBSan reports.)
juce::var somePayload (FuzzedDataProvider& in)
{
    if (in.ConsumeIntegralInRange (0, 3) != 0) // mostly the page's own shape
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("bind", in.ConsumeBool() ? juce::var (someText (in)) : someValue (in, 1));
        if (in.ConsumeIntegralInRange (0, 7) != 0)
            object->setProperty ("value", someValue (in, 1));
        return juce::var (object);
    }
    return someValue (in, 0);
}

// The script checks are the harness's own (see ORVANE_FUZZ_UNSTEERED): their
// comparisons, one per byte of every script, would cost more than the editor's work.
// Printable ASCII only, and no non-finite number: the number after
// "KR.setParam('bind'," must be finite; a text or word value is quoted or true/false.
// The session call carries preset names and messages, any text at all, so only the
// first holds for it. One pass over the bytes, no copy.
ORVANE_FUZZ_UNSTEERED void checkScript (const char* js, bool carriesTexts = false)
{
    // Matches "nan" or "inf" in any case, three bytes at a time.
    unsigned char before2 = 0, before1 = 0;
    for (const char* p = js; *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        if (c < 0x20 || c > 0x7e)
            fuzz_support::fail ("a script holds a character outside printable ASCII:", juce::String::fromUTF8 (js));
        const auto l = (unsigned char) (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        if (! carriesTexts && ((before2 == 'n' && before1 == 'a' && l == 'n') || (before2 == 'i' && before1 == 'n' && l == 'f')))
            fuzz_support::fail ("a script carries a non-finite number:", juce::String::fromUTF8 (js));
        before2 = before1;
        before1 = l;
    }
}

ORVANE_FUZZ_UNSTEERED bool sameText (const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// The two fixed scripts the editor sends on most early ticks are checked once, at
// start-up; every other script as it is sent.
void checkSentScript (const juce::String& js)
{
    const char* text = js.toRawUTF8();
    if (! sameText (text, orvane::page::bridgeScript.toRawUTF8()) && ! sameText (text, orvane::page::embedFixScript.toRawUTF8()))
        checkScript (text, js.startsWith ("if(window.KR&&KR.setSession)"));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialiseFramework();
    processor = new OrvaneProcessor();
    processor->assistRun.setClock ([]
        { return clockMs; });
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    // Presets the inputs save go to a folder of the run's own, never the user's.
    presetFolder = new juce::TemporaryFile();
    processor->userPresets = kr::UserPresets (presetFolder->getFile());
    baselineTree = processor->params.copyState();
    processor->getStateInformation (baselineState);
    checkScript (orvane::page::bridgeScript.toRawUTF8());
    checkScript (orvane::page::embedFixScript.toRawUTF8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = *processor;
    fuzz_support::resetForInput (p, baselineTree);
    // The A/B slots, the preset's name and the undo history start afresh too.
    p.setStateInformation (baselineState.getData(), (int) baselineState.getSize());
    // Each input starts without the presets an earlier one saved.
    if (presetFolder->getFile().isDirectory())
        presetFolder->getFile().deleteRecursively();

    FuzzedDataProvider in (data, size);
    GestureCounter gestures;
    p.addListener (&gestures);
    {
        // The editor's schedule runs on its own clock, a tick's length per tick.
        double editorMs = 0.0;
        WebUiEditor editor (p.viewModel(), p, [&]
            { return editorMs; });
        const auto tick = [&]
        {
            editor.timerCallback();
            editorMs += WebUiEditor::tickMs;
        };
        int opened = 0;
        editor.evaluate = checkSentScript;
        editor.openUrl = [&] (const juce::URL&)
        { ++opened; };
        editor.openFile = [&] (const juce::File&)
        { ++opened; };

        // Any point of the page's first seconds, or past them, where pushes carry
        // only what changed.
        const int startUpTicks = (int) (WebUiEditor::Schedule::scriptsUntilMs / WebUiEditor::tickMs);
        for (int t = in.ConsumeIntegralInRange (0, startUpTicks + 1); --t >= 0;)
            tick();

        while (in.remaining_bytes() > 0)
        {
            editor.handleEvent (somePayload (in));
            fuzz_support::checkParametersSound (p);

            for (int t = in.ConsumeIntegralInRange (0, 8); --t >= 0;)
                tick();
            if (in.ConsumeBool())
            {
                clockMs += 100.0 * in.ConsumeIntegralInRange (0, 200);
                p.runCycleTick();
            }
        }
    }
    p.removeListener (&gestures);

    for (const auto& [index, count] : gestures.open)
        if (count != 0)
            fuzz_support::fail ("a change gesture was left open on parameter", juce::String (index));
    return 0;
}
