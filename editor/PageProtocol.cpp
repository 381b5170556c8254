/*
 * Builds every script text the editor hands to its page: the bridge and embed-fix scripts, guarded
 * calls of window.KR's functions, parameter pushes driven by the bind table, the meters frame and
 * the session header. Numbers are written through to_chars, so a host's locale cannot change them,
 * and each preset name, history text and choice text goes through jsString before it enters a
 * script. numberOf, isOn and choiceFromVar read the page's values back, matching the kinds that
 * valueText writes. Nothing here touches a web view; callers pass the texts on to the page link.
 */
#include "editor/PageProtocol.h"
#include "engine/BandLayout.h"
#include "plugin/EditorSize.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace orvane::page
{

// At the design size the root simply fills the window, as it always did. At any
// other size the root keeps the design's layout and is scaled to the window, so the
// page fits it whatever scale the web view's toolkit took from the desktop.
const juce::String embedFixScript = juce::String (
                                        "if(!document.getElementById('kr-embedfix')){var st=document.createElement('style');st.id='kr-embedfix';"
                                        "st.textContent='html,body{margin:0!important;padding:0!important;overflow:hidden!important;background:#000!important;}"
                                        "::-webkit-scrollbar{width:0!important;height:0!important;display:none!important;}:focus:not(:focus-visible){outline:none!important;}"
                                        "#ov-root{position:fixed!important;left:0!important;top:0!important;width:100%!important;height:100%!important;"
                                        "margin:0!important;transform:none!important;transform-origin:0 0!important;border-radius:0!important;box-shadow:none!important;clip-path:none!important;}';"
                                        "(document.head||document.documentElement).appendChild(st);addEventListener('resize',function(){window.__krFit();});}"
                                        "window.__krFit=function(){var r=document.getElementById('ov-root');if(!r)return;var s=r.style,w=innerWidth,h=innerHeight,W=")
    + juce::String (kr::editor_size::designWidth) + ",H=" + juce::String (kr::editor_size::designHeight)
    + ";if(Math.abs(w-W)<=1&&Math.abs(h-H)<=1){s.removeProperty('transform');s.removeProperty('width');s.removeProperty('height');return;}"
      "var z=Math.min(w/W,h/H);s.setProperty('transform','scale('+z+')','important');"
      "s.setProperty('width',w/z+'px','important');s.setProperty('height',h/z+'px','important');};window.__krFit();"
      "var dr=document.querySelector('[data-demo-only]');if(dr)dr.remove();";

namespace
{
// The start of a guarded call of one of window.KR's functions: a page that is not
// loaded yet ignores it.
std::string guarded (const char* function)
{
    // For setAssist the result is "if(window.KR&&KR.setAssist)KR.setAssist(", so each caller
    // appends its arguments and the closing ");".
    return std::string ("if(window.KR&&KR.") + function + ")KR." + function + "(";
}

std::string emit (const std::string& bind, const std::string& value)
{
    // bind and value are pasted in as script expressions, not quoted: the bridge passes its
    // parameter names b and v, while the warmup passes a literal it has already quoted.
    return std::string ("window.__JUCE__.backend.emitEvent('") + nativeEvent + "',{bind:" + bind + ",value:" + value + "});";
}
} // namespace

// KR.onParam is only replaced if window.KR already exists when this runs, so a page that installs
// it later misses the hook until the script is sent again; the warmup emit goes out only when the
// framework's backend is present.
const juce::String bridgeScript = juce::String (
    "if(window.KR){window.KR.onParam=function(b,v){" + emit ("b", "v") + "};}"
    + "window.open=function(){return null;};"
    + "if(window.__JUCE__&&window.__JUCE__.backend)" + emit (std::string ("'") + event::warmup + "'", "0"));

const juce::String assistListeningJs (guarded (call::setAssist) + "'listening');");
const juce::String assistIdleJs (guarded (call::setAssist) + "'idle');");

juce::String fixed (double value, int decimals)
{
    // to_chars ignores the C locale, which a host (or GTK) may have set to one
    // with a decimal comma; its fixed output matches printf's %.Nf otherwise.
    char buffer[400];
    // The largest finite double written in fixed form has 309 integer digits, so the buffer holds
    // it with the few decimals the callers ask for; if it still does not fit, ec is set and the
    // text is "0".
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

juce::String wholeNumber (double value)
{
    if (! std::isfinite (value))
        return "0";
    // std::round takes halves away from zero, so 2.5 gives "3" and -2.5 gives "-3"; -0.4 rounds to
    // -0.0, which fixed would write as "-0", but it compares equal to 0.0 and so gives "0".
    const auto r = std::round (value);
    return juce::exactlyEqual (r, 0.0) ? juce::String ("0") : fixed (r, 0); // never "-0"
}

int leadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    auto c = p.getAndAdvance();
    // The same six characters that isspace accepts in the C locale, skipped as atoi skips them.
    while (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
        c = p.getAndAdvance();

    bool negative = false;
    if (c == '+' || c == '-')
    {
        negative = (c == '-');
        c = p.getAndAdvance();
    }

    long long n = 0;
    // n is capped at INT_MAX + 1, so n * 10 + digit stays far inside long long, and "-2147483648"
    // still reaches INT_MIN exactly; "99999999999 Hz" saturates to 2147483647.
    constexpr long long limit = (long long) std::numeric_limits<int>::max() + 1;
    while (c >= '0' && c <= '9')
    {
        n = std::min (limit, n * 10 + (c - '0'));
        c = p.getAndAdvance();
    }

    if (negative)
        return (int) std::max (-n, (long long) std::numeric_limits<int>::min());
    return (int) std::min (n, (long long) std::numeric_limits<int>::max());
}

juce::String jsString (const juce::String& text)
{
    static const char hex[] = "0123456789abcdef";
    juce::String out;
    // The UTF-8 size plus two quotes is exact when the text is all printable ASCII; escapes only
    // make the result longer.
    out.preallocateBytes ((size_t) text.getNumBytesAsUTF8() + 2);
    out << '"';

    auto unit = [&out] (uint32_t u)
    {
        const char e[] = { '\\', 'u', hex[(u >> 12) & 15], hex[(u >> 8) & 15], hex[(u >> 4) & 15], hex[u & 15], 0 };
        out << e;
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (uint32_t) p.getAndAdvance();
        if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '"')
            out << "\\\"";
        else if (c == '\\')
            out << "\\\\";
        else if (c >= 0x20 && c <= 0x7e)
            out << (char) c;
        else if (c <= 0xffff)
            unit (c);
        else
        {
            // A code point above U+FFFF becomes a surrogate pair: U+1F600 gives v = 0xF600, so the
            // high unit is 0xd800 + 0x3d = 0xd83d and the low is 0xdc00 + 0x200 = 0xde00.
            const auto v = c - 0x10000;
            unit (0xd800 + ((v >> 10) & 0x3ff));
            unit (0xdc00 + (v & 0x3ff));
        }
    }

    out << '"';
    return out;
}

double numberOf (const juce::var& value)
{
    return static_cast<double> (value);
}

bool isOn (const juce::var& value)
{
    // Text counts only when it is exactly "true" or "1", so "TRUE" or "yes" is off, while any
    // non-zero number, such as 0.2, is on.
    if (value.isBool())
        return static_cast<bool> (value);
    if (value.isString())
    {
        const auto text = value.toString();
        return text == "true" || text == "1";
    }
    return ! juce::exactlyEqual (numberOf (value), 0.0);
}

static int clampIndex (double index, int count)
{
    // No choices, or a NaN index, gives 0; otherwise the index is clamped and then truncated, so
    // 7.9 with three choices gives 2.
    if (count <= 0 || std::isnan (index))
        return 0;
    return (int) juce::jlimit (0.0, (double) (count - 1), index);
}

int choiceFromVar (const juce::var& value, const juce::StringArray& choices, bool byNumber)
{
    if (byNumber)
    {
        // The value is rounded and compared with each choice's leading number: with choices "-12
        // st", "0 st", "+12 st", a value of 11.6 rounds to 12 and picks index 2; a number no
        // choice starts with picks 0.
        const auto k = std::round (numberOf (value));
        for (int i = 0; i < choices.size(); ++i)
            if (juce::exactlyEqual ((double) leadingInt (choices[i]), k))
                return i;
        return 0;
    }

    if (value.isString())
    {
        // A text is first matched against the choices' texts; failing that, its leading number
        // serves as an index, so "2" with four choices picks 2 and an unmatched word picks 0.
        const auto t = value.toString().trim();
        for (int i = 0; i < choices.size(); ++i)
            if (choices[i].equalsIgnoreCase (t))
                return i;
        return clampIndex (leadingInt (t), choices.size());
    }

    // true picks index 1 and false index 0, without being checked against the number of choices.
    if (value.isBool())
        return static_cast<bool> (value) ? 1 : 0;

    // Other numbers truncate toward zero before clamping, so 1.9 picks 1 and -0.5 picks 0.
    return clampIndex (std::trunc (numberOf (value)), choices.size());
}

juce::String valueText (int kind, float x, const juce::StringArray* choices)
{
    // Only called once choices has been checked for null and emptiness.
    const auto index = [&]
    { return clampIndex (std::trunc ((double) x), choices->size()); };

    switch (kind)
    {
        case integer: return wholeNumber (x);
        case oneDecimal: return fixed (x, 1);
        // A boolean parameter's plain value counts as true from 0.5 upward.
        case boolean: return x >= 0.5f ? "true" : "false";
        case choiceText: return choices != nullptr && ! choices->isEmpty() ? jsString ((*choices)[index()]) : juce::String ("\"\"");
        // choiceIndex writes the truncated plain value itself, without consulting the choice list.
        case choiceIndex: return std::isfinite (x) ? juce::String ((long long) std::trunc ((double) x)) : juce::String ("0");
        // choiceNumber writes the number at the start of the selected choice's text, not its
        // index.
        case choiceNumber: return juce::String (choices != nullptr && ! choices->isEmpty() ? leadingInt ((*choices)[index()]) : 0);
        default: return "0";
    }
}

juce::String valueText (const kr::Parameters& params, const Bind& row)
{
    const auto p = paramOf (row);
    return valueText (row.kind, params.plain (p), params.choicesOf (p));
}

juce::String setParamJs (const kr::Parameters& params, const Bind& row)
{
    return juce::String ("KR.") + call::setParam + "('" + juce::String (row.bind) + "'," + valueText (params, row) + ");";
}

juce::String paramPush (const kr::Parameters& params, const std::array<bool, numBinds>& rows)
{
    // One guard wraps all the rows' calls, written in row order; with no rows selected the push is
    // just an empty guarded block.
    juce::String js = juce::String ("if(window.KR&&KR.") + call::setParam + "){";
    for (int i = 0; i < numBinds; ++i)
        if (rows[(size_t) i])
            js << setParamJs (params, binds[(size_t) i]);
    js << "}";
    return js;
}

namespace
{
// Fixed-point text appended in place, as fixed() writes it; the meters call is
// built about 30 times a second, so its numbers go straight into one buffer.
void appendFixed (std::string& out, double value, int decimals)
{
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        out += '0';
    else
        out.append (buffer, (size_t) (result.ptr - buffer));
}

// count entries as one array literal, each written by appendOne (index).
template<typename AppendOne>
void appendArray (std::string& out, int count, AppendOne&& appendOne)
{
    out += '[';
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out += ',';
        appendOne (i);
    }
    out += ']';
}
} // namespace

namespace
{
const std::string metersStart = guarded (call::setMeters);
}

juce::String metersJs (const kr::stereo::Meters& meters, double width, double trimLow, double trimMid, double trimHigh)
{
    // Each meter is loaded on its own with relaxed ordering, so one frame may hold values written
    // at slightly different moments by the audio side.
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr int bands = kr::stereo::layout::numBands;
    // A region asks for WIDTH plus its trim, within WIDTH's own range.
    constexpr double narrowest = kr::spec (kr::Param::width).minimum, widest = kr::spec (kr::Param::width).maximum;
    double corr[bands], given[bands];
    bool held[bands];

    for (int i = 0; i < bands; ++i)
    {
        const int region = kr::stereo::layout::regionOf (i);
        // Region 0 takes the low trim, region 1 the mid trim, and any other region the high trim.
        const double trim = region == 0 ? trimLow : (region == 1 ? trimMid : trimHigh);
        // The band's requested width is then scaled by its held gain, and the band is marked held
        // when that gain is below the layout's threshold.
        const double asked = juce::jlimit (narrowest, widest, width + trim);
        const float heldGain = meters.bandHeld[i].load (relaxed);
        corr[i] = meters.bandCorr[i].load (relaxed);
        held[i] = heldGain < kr::stereo::layout::heldGainBelow;
        given[i] = asked * (double) heldGain;
    }

    // Room for the whole call at ordinary values: one allocation per call.
    std::string js;
    // Reserved so that a frame at ordinary values is built with a single allocation, with no
    // regrowth as numbers are appended.
    js.reserve (512);
    js += metersStart;
    js += "{correlation:";
    appendFixed (js, meters.correlation.load (relaxed), 3);
    js += ",monoLoss:";
    appendFixed (js, meters.monoLoss.load (relaxed), 2);
    js += ",bandCorr:";
    appendArray (js, bands, [&] (int i)
        { appendFixed (js, corr[i], 3); });
    js += ",bandHeld:";
    appendArray (js, bands, [&] (int i)
        { js += held[i] ? "true" : "false"; });
    js += ",bandGiven:";
    appendArray (js, bands, [&] (int i)
        { appendFixed (js, given[i], 1); });
    js += ",given:";
    appendFixed (js, meters.given.load (relaxed), 1);
    js += "});";
    return juce::String (js.data(), js.size());
}

juce::String metersJs (const kr::stereo::Meters& meters, const kr::Parameters& params)
{
    return metersJs (meters,
        params.plain (kr::Param::width),
        params.plain (kr::Param::trimLow),
        params.plain (kr::Param::trimMid),
        params.plain (kr::Param::trimHigh));
}

juce::String assistResultJs (double width)
{
    // The answer carries only a width; its output field is always 0.
    return juce::String (guarded (call::assistResult)) + "{width:" + wholeNumber (width) + ",output:0});";
}

juce::String sessionJs (const Session& session)
{
    const auto list = [] (const juce::StringArray& names)
    {
        juce::StringArray quoted;
        for (const auto& name : names)
            quoted.add (jsString (name));
        // Each name is escaped by jsString, so quotes or non-ASCII in a preset name cannot break
        // the array literal.
        return "[" + quoted.joinIntoString (",") + "]";
    };
    const auto flag = [] (bool on)
    { return juce::String (on ? "true" : "false"); };

    juce::String js (guarded (call::setSession) + "{factory:");
    // The slot is written as the literal 'A' or 'B', and an empty undo, redo or note text is sent
    // as an empty string literal.
    js << list (session.factory) << ",user:" << list (session.user) << ",preset:" << jsString (session.preset)
       << ",userPreset:" << flag (session.userPreset) << ",modified:" << flag (session.modified)
       << ",ab:" << (session.slotB ? "'B'" : "'A'") << ",undo:" << jsString (session.undo)
       << ",redo:" << jsString (session.redo) << ",note:" << jsString (session.note) << "});";
    return js;
}

} // namespace orvane::page
