#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Meters.h"
#include "plugin/Comparison.h"
#include "plugin/Parameters.h"

namespace kr
{

// What a view of the plug-in (the editor) may use of the processor, one concern
// to an interface, so that each part of a view takes only the one it uses. All
// calls are made on the message thread.

// The parameters: binding controls, change gestures, listening.
class ParameterView
{
public:
    virtual ~ParameterView() = default;
    virtual juce::AudioProcessorValueTreeState& parameterState() = 0;
    // The same parameters, typed: their values, and the objects page edits write to.
    virtual Parameters& parameters() = 0;
};

// The meters the engine published after its latest block; atomics, read without a lock.
class MeterView
{
public:
    virtual ~MeterView() = default;
    virtual const stereo::Meters& meters() const = 0;
};

// The ASSIST run: its status, starting and cancelling it. The plug-in applies
// every answer itself when its run ends, whether or not a view is open.
class AssistView
{
public:
    virtual ~AssistView() = default;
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
    // Ends a run without an outcome: nothing is applied.
    virtual void cancelAssist() = 0;
};

// A view's own parameter edits as undo steps: the comparison before and after a
// drag or a click, recorded as one step. Changes a host makes are never steps.
class EditRecorder
{
public:
    virtual ~EditRecorder() = default;
    // Both slots, the live one and the program.
    virtual Comparison comparison() const = 0;
    virtual void recordEdit (const juce::String& name, const Comparison& before, const Comparison& after) = 0;
};

// What the editor's header shows and does: presets, the A/B comparison, undo and redo.
class SessionView
{
public:
    virtual ~SessionView() = default;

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

    // The undo history. Loading a preset, switching or copying A/B and an applied
    // ASSIST answer each make one step of their own, and so does each edit a view
    // records. Undo and redo restore only what their step changed, as one step, and
    // say whether there was a step to take. A restored state starts a new history.
    virtual bool undo() = 0;
    virtual bool redo() = 0;
    struct HistoryStatus
    {
        juce::String undoName; // the step undo would take back; empty when none
        juce::String redoName;
    };
    virtual HistoryStatus historyStatus() = 0;
};

// The editor's size as a share of its design size (kr::editor_size), which the
// processor keeps with the saved state. The setter clamps to the limits and
// ignores a value that is no number.
class SizeView
{
public:
    virtual ~SizeView() = default;
    virtual double editorScale() const = 0;
    virtual void setEditorScale (double scale) = 0;
};

// Everything a view may use of the processor, and nothing more.
class ViewModel : public ParameterView, public MeterView, public AssistView, public EditRecorder, public SessionView, public SizeView
{
};

} // namespace kr
