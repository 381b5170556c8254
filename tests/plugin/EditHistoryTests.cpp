/*
 * Tests kr::EditHistory on plain Comparison values. record takes a step's name with the states
 * before and after it, and undo and redo take the current state and return an optional new one.
 * The tests show that a step carries only the fields it changed, so undo and redo merge those
 * fields into whatever the state is now. A step that changed nothing is not kept, a new record
 * forgets what was undone, and the oldest steps are dropped once there are more than maxSteps.
 */
#include <gtest/gtest.h>

#include "plugin/EditHistory.h"

namespace
{
kr::Comparison fresh() { return {}; }

// This returns a reference into the live slot, so a case edits whichever slot is active.
float& live (kr::Comparison& c, kr::Param p) { return c.slot (c.active)[(size_t) p]; }
} // namespace

// Undo carries only what the step changed; everything else stays as it is now.
TEST (EditHistory, UndoAndRedoCarryOnlyWhatTheStepChanged)
{
    struct Case
    {
        const char* what;
        void (*change) (kr::Comparison&);
    };
    const Case cases[] = {
        { "a drag of WIDTH", [] (kr::Comparison& c)
            { live (c, kr::Param::width) = 150.0f; } },
        { "a preset", [] (kr::Comparison& c)
            {
                live (c, kr::Param::width) = 180.0f;
                live (c, kr::Param::monoBelow) = 150.0f;
                c.program = 3;
            } },
        { "a user preset", [] (kr::Comparison& c)
            {
                live (c, kr::Param::trimHigh) = 20.0f;
                c.userPreset = "Mine";
            } },
        { "an A/B switch", [] (kr::Comparison& c)
            { c.active = kr::AbSlot::b; } },
        { "a copy into B", [] (kr::Comparison& c)
            { c.b[(size_t) kr::Param::width] = 60.0f; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kr::EditHistory history;
        auto before = fresh();
        live (before, kr::Param::width) = 120.0f;
        before.b[(size_t) kr::Param::width] = 90.0f;
        auto after = before;
        c.change (after);
        history.record (c.what, before, after);
        EXPECT_EQ (history.undoName(), c.what);

        // Since the step, a host moved OUTPUT in whichever slot is live.
        auto now = after;
        // OUTPUT was not part of the step, so its later value must survive both undo and redo.
        live (now, kr::Param::output) = -3.0f;

        const auto undone = history.undo (now);
        ASSERT_TRUE (undone.has_value());
        auto expected = before;
        // The expected state is before, with that later output written into the slot that was live
        // after the step, even when the step itself switched slots.
        expected.slot (after.active)[(size_t) kr::Param::output] = -3.0f;
        EXPECT_EQ (*undone, expected);
        EXPECT_EQ (history.undoName(), "");
        EXPECT_EQ (history.redoName(), c.what);
        EXPECT_FALSE (history.undo (*undone).has_value()) << "nothing further back";

        const auto redone = history.redo (*undone);
        ASSERT_TRUE (redone.has_value());
        EXPECT_EQ (*redone, now);
        EXPECT_FALSE (history.redo (*redone).has_value());
    }
}

TEST (EditHistory, KeepsChangesOnlyAndForgetsRedoAndTheOldestSteps)
{
    kr::EditHistory history;
    auto state = fresh();
    history.record ("nothing", state, state);
    EXPECT_FALSE (history.undo (state).has_value()) << "a step that changed nothing is not kept";

    // Each step records a change from the running state and then moves the state forward, so the
    // history and the state stay in step.
    const auto step = [&] (const char* name, float width)
    {
        auto next = state;
        live (next, kr::Param::width) = width;
        history.record (name, state, next);
        state = next;
    };
    step ("one", 110.0f);
    step ("two", 120.0f);
    // Undoing "two" puts width back to 110 and makes "two" the step that can be redone.
    state = *history.undo (state);
    EXPECT_EQ (history.redoName(), "two");
    step ("three", 130.0f);
    EXPECT_EQ (history.redoName(), "") << "a new step forgets what was undone";
    EXPECT_EQ (history.undoName(), "three");
    state = *history.undo (state);
    EXPECT_EQ (live (state, kr::Param::width), 110.0f);

    history.clear();
    // Step i sets width to 1 + i for maxSteps + 5 steps. The first five are dropped, so undoing
    // every remaining step lands on width 5, the value left after the fifth step.
    for (size_t i = 0; i < kr::EditHistory::maxSteps + 5; ++i)
        step ("many", 1.0f + (float) i);
    size_t undone = 0;
    while (const auto back = history.undo (state))
    {
        state = *back;
        ++undone;
    }
    EXPECT_EQ (undone, kr::EditHistory::maxSteps);
    EXPECT_EQ (live (state, kr::Param::width), 5.0f) << "the oldest steps went first";
}
