#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Meters.h"
#include "plugin/Comparison.h"
#include "plugin/Parameters.h"

namespace kr
{

// Everything a view of the plug-in (the editor) may use of the processor, and
// nothing more: the parameters, the latest meters, the ASSIST run's status and
// the means to start and cancel a run, the presets, the A/B comparison, the undo
// history and the editor's saved size. All calls are made on the message thread.
class ViewModel
{
public:
    virtual ~ViewModel() = default;

    // The parameter state, for binding controls, change gestures and listening.
    virtual juce::AudioProcessorValueTreeState& parameterState() = 0;

    // The same parameters, typed: their values, and the objects page edits write to.
    virtual Parameters& parameters() = 0;

    // The meters the engine published after its latest block; atomics, read without a lock.
    virtual const stereo::Meters& meters() const = 0;

    struct AssistStatus
    {
        bool listening = false; // a run is capturing
        int answerCount = 0; // finished runs; a change means a new outcome
        bool answerOk = false; // the latest outcome is an answer (else no answer)
        double answerWidth = 100.0; // the latest answer's WIDTH in %
    };
    virtual AssistStatus assistStatus() const = 0;

    // Starts a run, or restarts one already listening.
    virtual void startAssist() = 0;
    // Ends a run without an outcome.
    virtual void cancelAssist() = 0;
    // Applies the latest answer as the plug-in does with no editor open: WIDTH to the
    // answer, OUTPUT to 0, Output Match on, each one host gesture. Does nothing when
    // the latest outcome is no answer.
    virtual void applyAssistAnswer() = 0;

    // The factory presets (the host's programs), in order; the one last chosen; and
    // loading one: every parameter set in one step, a gesture for each one that moves.
    virtual juce::StringArray factoryPresetNames() const = 0;
    virtual int factoryPreset() const = 0;
    virtual void loadFactoryPreset (int index) = 0;

    // The user's presets, files in their configuration folder. A failure's message
    // names the preset or file and nothing has changed.
    virtual juce::StringArray userPresetNames() const = 0;
    virtual juce::Result saveUserPreset (const juce::String& name) = 0; // the current values
    virtual juce::Result loadUserPreset (const juce::String& name) = 0;
    virtual juce::Result renameUserPreset (const juce::String& from, const juce::String& to) = 0;
    virtual juce::Result removeUserPreset (const juce::String& name) = 0;

    // The A/B comparison: the live slot, switching (every parameter in one step) and
    // copying one slot into the other.
    virtual AbSlot abSlot() const = 0;
    virtual void switchAb() = 0;
    virtual void copyAb (AbSlot from) = 0;

    // Both slots, the live one and the program. An undo step keeps this from before
    // and after a preset load or an A/B switch and restores either in one step.
    virtual Comparison comparison() const = 0;
    virtual void restoreComparison (const Comparison& state) = 0;

    // The preset the live setting came from, for the editor's preset menu: a user
    // preset's or the program's name, and whether the setting has changed since; a
    // changed setting that equals a factory preset is named after that preset.
    struct PresetLabel
    {
        juce::String name;
        bool user = false;
        bool modified = false;
    };
    virtual PresetLabel presetLabel() = 0;

    // The undo history of changes made in a view. Loading a preset, switching or
    // copying A/B and applying an ASSIST answer above each make one step of their
    // own; a view records its parameter edits (a drag, a click) with recordEdit, as
    // the comparison before and after. Changes a host makes are never steps. Undo
    // and redo restore only what their step changed, as one step, and say whether
    // there was a step to take. A restored state starts a new history.
    virtual void recordEdit (const juce::String& name, const Comparison& before, const Comparison& after) = 0;
    virtual bool undo() = 0;
    virtual bool redo() = 0;
    struct HistoryStatus
    {
        juce::String undoName; // the step undo would take back; empty when none
        juce::String redoName;
    };
    virtual HistoryStatus historyStatus() = 0;

    // The editor's size as a share of its design size (kr::editor_size), which the
    // processor keeps with the saved state. The setter clamps to the limits and
    // ignores a value that is no number.
    virtual double editorScale() const = 0;
    virtual void setEditorScale (double scale) = 0;
};

} // namespace kr
