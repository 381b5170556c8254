#pragma once

#include "plugin/Comparison.h"

#include <optional>
#include <string>
#include <vector>

namespace kr
{
// `now`, with every part that differs between `from` and `to` taken from `to`:
// each parameter of each slot, the live slot, the program and the user preset.
// Undoing a step carries it from its after to its before, so changes the step did
// not make (host automation since, say) stay as they are.
Comparison carryChange (Comparison now, const Comparison& from, const Comparison& to);

// The undo history of changes made in a view: each step is one change (a drag,
// a click, a preset, an A/B switch or copy, an ASSIST answer), kept as the
// comparison before and after it. Message thread only.
class EditHistory
{
public:
    static constexpr size_t maxSteps = 100;

    // Adds a step and forgets the steps undone before it. A step that changed
    // nothing is not kept; the oldest step goes when there are too many.
    void record (std::string name, const Comparison& before, const Comparison& after);

    // What to restore to undo (redo) the latest (next) step, given the comparison
    // as it is now; nothing when there is no such step.
    std::optional<Comparison> undo (const Comparison& now);
    std::optional<Comparison> redo (const Comparison& now);

    // The name of the step an undo (a redo) would take back (do again); empty
    // when there is none.
    std::string undoName() const;
    std::string redoName() const;

    void clear();

private:
    struct Step
    {
        std::string name;
        Comparison before, after;
    };
    std::vector<Step> steps;
    size_t done = 0; // steps [0, done) are in effect
};
} // namespace kr
