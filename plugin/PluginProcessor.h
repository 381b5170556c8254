#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "assist/AssistEngine.h"
#include "engine/ImageEngine.h"
#include "engine/OutputGuard.h"
#include "plugin/AssistRun.h"
#include "plugin/Comparison.h"
#include "plugin/EditHistory.h"
#include "plugin/EditorSize.h"
#include "plugin/ParameterIds.h"
#include "plugin/Parameters.h"
#include "plugin/UserPresets.h"
#include "plugin/ViewModel.h"

#include <atomic>

class OrvaneProcessor : public juce::AudioProcessor, private juce::Timer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    // Makes the editor for this processor. The processor does not know the editor's
    // class: the plug-in's entry hands this in; without one there is no editor.
    using EditorFactory = juce::AudioProcessorEditor* (*) (OrvaneProcessor&);

    explicit OrvaneProcessor (EditorFactory editorFactory = nullptr);
    ~OrvaneProcessor() override;

    const juce::String getName() const override { return "Orvane"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return makeEditor != nullptr; }

    // The factory presets are the host's programs. Hosts call these on the message
    // thread (the VST3 wrapper turns a program change on the audio thread into one
    // there; LV2 presets restore through the state interface).
    int getNumPrograms() override { return kr::numFactoryPresets; }
    int getCurrentProgram() override { return program.load(); }
    // Sets every parameter to the preset's values, a gesture for each one that moves.
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    // A factory preset chosen in a view or the command line: setCurrentProgram, and
    // the host is told the program changed.
    void loadFactoryPreset (int index);

    // The A/B comparison. Two complete settings, one of them live in the parameters.
    // Each change is one step that sets every parameter with a gesture of its own.
    // Message thread.
    kr::AbSlot abSlot() const;
    // The live setting goes into its slot, and the other slot's becomes live.
    void switchAb();
    // Copies one slot's setting into the other; into the live slot, it sets the parameters.
    void copyAb (kr::AbSlot from);
    // Both slots, which one is live, and the program: taken before and after a
    // preset load or a switch, an undo step restores either.
    kr::Comparison comparison() const;
    void restoreComparison (const kr::Comparison& state);

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // What the editor may use of this processor.
    kr::ViewModel& viewModel() noexcept { return view; }

    // One tick of the ASSIST run cycle; the 100 ms timer calls it. A run that ends
    // with an answer is applied here, editor or none.
    void runCycleTick();

    juce::AudioProcessorValueTreeState params;
    // The same parameters, typed; they give the engine its settings.
    kr::Parameters parameters;
    kr::stereo::ImageEngine engine;

    // ASSIST: the audio thread fills the capture; the run cycle watches and judges it.
    kr::AssistEngine assist;
    kr::AssistRun assistRun;

    kr::OutputGuard outputGuard;

    // The user's preset files; the views and the command line load them through it.
    kr::UserPresets userPresets;

private:
    void timerCallback() override;
    void readHostPosition();
    void applyAnswer (double width);
    kr::AnswerInputs answerInputs() const;
    // The parameters' settings with the ASSIST flag, lock-free.
    kr::stereo::EngineParams engineSettings() const;

    EditorFactory makeEditor;

    // The factory program last chosen; hosts may ask from any thread.
    std::atomic<int> program { 0 };
    // The A/B slot not live, and which one is live. Hosts may save or load the state
    // on a thread of their own, so these are read and written under the lock; the
    // audio thread never touches them.
    juce::CriticalSection comparisonLock;
    kr::AbSlot activeSlot = kr::AbSlot::a;
    kr::Settings inactiveSlot = kr::defaultSettings();
    // The user preset last loaded, or empty when the program names the setting.
    std::string userPreset;
    // Counts restored states; the editor's history starts afresh after one.
    std::atomic<int> stateLoads { 0 };
    // The editor's last size, of its design size; saved with the state. A host may
    // save or restore the state on a thread of its own.
    std::atomic<double> editorScale { kr::editor_size::defaultScale };

    // The editor's view of this processor: delegations to the members above.
    class View final : public kr::ViewModel
    {
    public:
        explicit View (OrvaneProcessor& p)
            : processor (p)
        {
        }

        juce::AudioProcessorValueTreeState& parameterState() override { return processor.params; }
        kr::Parameters& parameters() override { return processor.parameters; }
        const kr::stereo::Meters& meters() const override { return processor.engine.meters; }
        AssistStatus assistStatus() const override;
        void startAssist() override { processor.assistRun.startAssist(); }
        void cancelAssist() override { processor.assistRun.cancel(); }
        // The latest answer, as one undo step: WIDTH to it, OUTPUT to 0, Output Match
        // on, a host gesture each. The run cycle's, at the end of every answered run.
        void applyAssistAnswer();
        double editorScale() const override { return processor.editorScale.load (std::memory_order_relaxed); }
        void setEditorScale (double scale) override;

        juce::StringArray factoryPresetNames() const override;
        int factoryPreset() const override { return processor.program.load(); }
        void loadFactoryPreset (int index) override;

        juce::StringArray userPresetNames() const override { return processor.userPresets.list(); }
        juce::Result saveUserPreset (const juce::String& name) override;
        juce::Result loadUserPreset (const juce::String& name) override;
        juce::Result renameUserPreset (const juce::String& from, const juce::String& to) override;
        juce::Result removeUserPreset (const juce::String& name) override { return processor.userPresets.remove (name); }

        kr::AbSlot abSlot() const override { return processor.abSlot(); }
        void switchAb() override;
        void copyAb (kr::AbSlot from) override;
        kr::Comparison comparison() const override { return processor.comparison(); }

        PresetLabel presetLabel() override;
        void recordEdit (const juce::String& name, const kr::Comparison& before, const kr::Comparison& after) override;
        bool undo() override;
        bool redo() override;
        HistoryStatus historyStatus() override;

    private:
        // Runs a change made in a view as one undo step of the given name.
        template<typename Change>
        void asStep (const juce::String& name, Change&& change);
        kr::EditHistory& history();
        // The preset the comparison names, and whether the live setting differs from it.
        PresetLabel labelOf (const kr::Comparison& now);
        // The live setting now comes from the user preset of this name.
        void labelUserPreset (const juce::String& name, const kr::Settings& settings);

        OrvaneProcessor& processor;
        kr::EditHistory edits;
        int historyOfStateLoad = 0;
        // The settings of the user preset the label names, read once per name.
        std::string cachedPresetName;
        std::optional<kr::Settings> cachedPresetSettings;
    };
    View view { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneProcessor)
};
