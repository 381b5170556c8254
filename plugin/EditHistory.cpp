/*
 * Keeps a linear undo list of before/after comparisons; undo and redo do not restore a snapshot
 * whole but carry only what the step changed onto the current comparison, so later edits outside
 * the step survive.
 */
#include "plugin/EditHistory.h"

#include <functional>

namespace kr
{
Comparison carryChange (Comparison now, const Comparison& from, const Comparison& to)
{
    for (const auto slot : { AbSlot::a, AbSlot::b })
        for (size_t i = 0; i < now.a.size(); ++i)
            if (std::not_equal_to<float>() (from.slot (slot)[i], to.slot (slot)[i]))
                now.slot (slot)[i] = to.slot (slot)[i];
    if (from.active != to.active)
        now.active = to.active;
    if (from.program != to.program)
        now.program = to.program;
    if (from.userPreset != to.userPreset)
        now.userPreset = to.userPreset;
    return now;
}

void EditHistory::record (std::string name, const Comparison& before, const Comparison& after)
{
    if (before == after)
        return;
    // Drops the undone steps, so a new edit ends the redo branch.
    steps.resize (done);
    steps.push_back ({ std::move (name), before, after });
    // At 101 steps the oldest is erased, and done then becomes 100.
    if (steps.size() > maxSteps)
        steps.erase (steps.begin());
    done = steps.size();
}

std::optional<Comparison> EditHistory::undo (const Comparison& now)
{
    if (done == 0)
        return std::nullopt;
    const auto& step = steps[--done];
    return carryChange (now, step.after, step.before);
}

std::optional<Comparison> EditHistory::redo (const Comparison& now)
{
    if (done == steps.size())
        return std::nullopt;
    const auto& step = steps[done++];
    return carryChange (now, step.before, step.after);
}

std::string EditHistory::undoName() const { return done > 0 ? steps[done - 1].name : std::string(); }

std::string EditHistory::redoName() const { return done < steps.size() ? steps[done].name : std::string(); }

void EditHistory::clear()
{
    steps.clear();
    done = 0;
}
} // namespace kr
