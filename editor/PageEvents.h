#pragma once

// Every name the editor and its page exchange, in one table: the parameter binds
// (both ways), the events only the page sends and the window.KR calls only the
// editor makes. Standard library only, so that a small program writes it as JSON
// for the page's own check (tests/ui/page-event-check.mjs), which fails on a name
// the page uses that is missing here, and on a name here that the page never uses.
// Adding an event: a name below, a row in its table, a handler on each side.

#include "plugin/ParameterIds.h"

#include <array>
#include <string_view>

namespace orvane::page
{

// How a parameter's value is written into a KR.setParam call.
enum ValueKind
{
    integer = 0, // whole number
    oneDecimal = 1, // %.1f
    boolean = 2, // true / false
    choiceText = 3, // the choice's text as a quoted literal
    choiceIndex = 4, // the choice's index
    choiceNumber = 5 // the number at the start of the choice's text
};

// The page's names of the parameters it shows.
namespace bind
{
inline constexpr const char* tuneOn = "tune.on";
inline constexpr const char* tuneKey = "tune.key";
inline constexpr const char* pitch = "pitch";
inline constexpr const char* width = "width";
inline constexpr const char* trimLow = "trim.low";
inline constexpr const char* trimMid = "trim.mid";
inline constexpr const char* trimHigh = "trim.high";
inline constexpr const char* monoBelow = "mono.below";
inline constexpr const char* safe = "safe";
inline constexpr const char* audition = "audition";
inline constexpr const char* output = "output";
inline constexpr const char* outputMatch = "output.match";
inline constexpr const char* assistIntensity = "assist.intensity";
} // namespace bind

// One row of the bind table: parameter, the page's name for it, how its value is written.
struct Bind
{
    const char* paramId;
    const char* bind;
    int kind;
};

inline constexpr int numBinds = 13;

// The row number is the index of the row's echo flag and the order of a push.
inline constexpr std::array<Bind, numBinds> binds { {
    { ids::tuneOn, bind::tuneOn, boolean },
    { ids::tuneKey, bind::tuneKey, choiceIndex },
    { ids::pitch, bind::pitch, choiceNumber },
    { ids::width, bind::width, integer },
    { ids::trimLow, bind::trimLow, integer },
    { ids::trimMid, bind::trimMid, integer },
    { ids::trimHigh, bind::trimHigh, integer },
    { ids::monoBelow, bind::monoBelow, integer },
    { ids::safe, bind::safe, boolean },
    { ids::audition, bind::audition, choiceText },
    { ids::output, bind::output, oneDecimal },
    { ids::autoMatch, bind::outputMatch, boolean },
    { ids::assistIntensity, bind::assistIntensity, choiceText },
} };

// The row of a bind name; -1 when no row has it.
constexpr int rowOf (std::string_view name)
{
    for (int row = 0; row < numBinds; ++row)
        if (name == binds[(size_t) row].bind)
            return row;
    return -1;
}

inline constexpr int autoMatchRow = rowOf (bind::outputMatch);

// Events the page sends through KR.onParam (the ready event straight through the
// framework's backend), each with a value of its own.
namespace event
{
inline constexpr const char* ready = "page.ready";
inline constexpr const char* assistRun = "assist.run";
inline constexpr const char* assistCancel = "assist.cancel";
inline constexpr const char* editEnd = "edit.end";
inline constexpr const char* undo = "edit.undo";
inline constexpr const char* redo = "edit.redo";
inline constexpr const char* presetFactory = "preset.factory";
inline constexpr const char* presetUser = "preset.user";
inline constexpr const char* presetSave = "preset.save";
inline constexpr const char* presetRename = "preset.rename";
inline constexpr const char* presetRemove = "preset.remove";
inline constexpr const char* presetRefresh = "preset.refresh";
inline constexpr const char* abSwitch = "ab.switch";
inline constexpr const char* abCopy = "ab.copy";
inline constexpr const char* helpManual = "help.manual";
inline constexpr const char* brandSite = "brand.site";
// The page's own switch; the page also takes it as a KR.setParam.
inline constexpr const char* helpTooltips = "help.tooltips";
// Sent by the editor's bridge script itself, never by the page.
inline constexpr const char* warmup = "__warmup__";
} // namespace event

inline constexpr std::array<const char*, 17> pageEvents { {
    event::ready,
    event::assistRun,
    event::assistCancel,
    event::editEnd,
    event::undo,
    event::redo,
    event::presetFactory,
    event::presetUser,
    event::presetSave,
    event::presetRename,
    event::presetRemove,
    event::presetRefresh,
    event::abSwitch,
    event::abCopy,
    event::helpManual,
    event::brandSite,
    event::helpTooltips,
} };

// The functions of window.KR the editor calls.
namespace call
{
inline constexpr const char* setParam = "setParam";
inline constexpr const char* setMeters = "setMeters";
inline constexpr const char* setSession = "setSession";
inline constexpr const char* setAssist = "setAssist";
inline constexpr const char* assistResult = "assistResult";
} // namespace call

inline constexpr std::array<const char*, 5> calls { {
    call::setParam,
    call::setMeters,
    call::setSession,
    call::setAssist,
    call::assistResult,
} };

// The framework's native event every page event travels in.
inline constexpr const char* nativeEvent = "krparam";

constexpr bool namesAreUnique()
{
    for (const auto& row : binds)
        for (const auto* name : pageEvents)
            if (std::string_view (row.bind) == name)
                return false;
    for (size_t i = 0; i < pageEvents.size(); ++i)
        for (size_t j = i + 1; j < pageEvents.size(); ++j)
            if (std::string_view (pageEvents[i]) == pageEvents[j])
                return false;
    for (int i = 0; i < numBinds; ++i)
        if (rowOf (binds[(size_t) i].bind) != i)
            return false;
    return true;
}
static_assert (namesAreUnique());

} // namespace orvane::page
