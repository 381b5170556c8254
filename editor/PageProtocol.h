#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Meters.h"
#include "plugin/ParameterIds.h"
#include "editor/PageEvents.h"
#include "plugin/Parameters.h"

#include <array>

// The texts exchanged with the control page, kept free of the web view so that
// every call can be built and checked without a display.
namespace orvane::page
{

// The parameter of a row.
constexpr kr::Param paramOf (const Bind& row) { return kr::paramOf (row.paramId); }

constexpr bool everyRowNamesAParameter()
{
    for (const auto& row : binds)
        if (kr::paramIndex (row.paramId) < 0)
            return false;
    return true;
}
static_assert (everyRowNamesAParameter());

// Fits the page to the editor's window, at any size the window has; adds its style
// element and its resize handler only once per document.
extern const juce::String embedFixScript;
// Connects KR.onParam to the native "krparam" event and disables window.open.
extern const juce::String bridgeScript;

extern const juce::String assistListeningJs;
extern const juce::String assistIdleJs;

// Fixed-point text with the given number of decimals, as printf's %.Nf writes it
// in the POSIX locale, whatever locale the host has set.
juce::String fixed (double value, int decimals);

// Nearest whole number, halves away from zero.
juce::String wholeNumber (double value);

// The number at the start of a text, as atoi reads it (0 when there is none);
// saturates instead of overflowing.
int leadingInt (const juce::String& text);

// A double-quoted script string literal; anything outside printable ASCII is
// written as \uXXXX (surrogate pairs above U+FFFF).
juce::String jsString (const juce::String& text);

// The framework's numeric reading of a page value.
double numberOf (const juce::var& value);

// A switch value from the page: a boolean as itself, a text only "true" or "1",
// anything else by its number.
bool isOn (const juce::var& value);

// The choice a page value names: by the number in the choice texts, or by text
// (ignoring case and surrounding white space), or by index.
int choiceFromVar (const juce::var& value, const juce::StringArray& choices, bool byNumber);

// The value text of one kind for the plain value x; choices is null when the
// parameter is not a choice.
juce::String valueText (int kind, float x, const juce::StringArray* choices);

// The value text of a row, read lock-free from the parameters.
juce::String valueText (const kr::Parameters& params, const Bind& row);

// One KR.setParam call for a row.
juce::String setParamJs (const kr::Parameters& params, const Bind& row);

// A guarded push holding the calls of the given rows, in row order.
juce::String paramPush (const kr::Parameters& params, const std::array<bool, numBinds>& rows);

// The meters call. The region widths are the plain values of "width" and the trims.
juce::String metersJs (const kr::stereo::Meters& meters, double width, double trimLow, double trimMid, double trimHigh);
juce::String metersJs (const kr::stereo::Meters& meters, const kr::Parameters& params);

// The ASSIST answer call; the width is rounded to a whole number.
juce::String assistResultJs (double width);

// What the page's header shows: the presets, the A/B slot, the undo history.
struct Session
{
    juce::StringArray factory; // the factory presets, in program order
    juce::StringArray user; // the user's presets, by name
    juce::String preset; // the preset the live setting came from
    bool userPreset = false; // that is one of the user's
    bool modified = false; // the setting has changed since
    bool slotB = false; // B is live
    juce::String undo; // the step undo takes back; empty when none
    juce::String redo;
    juce::String note; // why the last preset action failed; empty when it did not
};

// The session call.
juce::String sessionJs (const Session& session);

} // namespace orvane::page
