#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "assist/AssistEngine.h"
#include "engine/ImageEngine.h"
#include "engine/OutputGuard.h"
#include "plugin/AssistRun.h"
#include "plugin/EditorSize.h"
#include "plugin/ParameterIds.h"
#include "plugin/Parameters.h"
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

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // What the editor may use of this processor.
    kr::ViewModel& viewModel() noexcept { return view; }

    // One tick of the ASSIST run cycle; the 100 ms timer calls it.
    void runCycleTick();

    juce::AudioProcessorValueTreeState params;
    // The same parameters, typed; they give the engine its settings.
    kr::Parameters parameters;
    kr::stereo::ImageEngine engine;

    // ASSIST: the audio thread fills the capture; the run cycle watches and judges it.
    kr::AssistEngine assist;
    kr::AssistRun assistRun;

    kr::OutputGuard outputGuard;

private:
    void timerCallback() override;
    void readHostPosition();
    void applyAnswer (double width);
    kr::AnswerInputs answerInputs() const;
    // The parameters' settings with the ASSIST flag, lock-free.
    kr::stereo::EngineParams engineSettings() const;

    EditorFactory makeEditor;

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
        void applyAssistAnswer() override;
        double editorScale() const override { return processor.editorScale.load (std::memory_order_relaxed); }
        void setEditorScale (double scale) override;

    private:
        OrvaneProcessor& processor;
    };
    View view { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneProcessor)
};
