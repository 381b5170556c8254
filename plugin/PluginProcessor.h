#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "assist/AssistEngine.h"
#include "engine/ImageEngine.h"
#include "engine/OutputGuard.h"
#include "plugin/ParameterIds.h"
#include "plugin/ViewModel.h"

#include <atomic>
#include <functional>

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

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout();

    // The per-block settings snapshot, read lock-free from the parameters.
    kr::stereo::EngineParams readParams() const;
    std::array<double, 10> bandCentres() const;

    // What the editor may use of this processor.
    kr::ViewModel& viewModel() noexcept { return view; }

    // ASSIST: starts or restarts a run (message thread).
    void startAssist();
    // The answer law applied to the published band energies and the settings now in force.
    kr::AssistEngine::Result computeAnswer() const;
    // One tick of the ASSIST run cycle; the 100 ms timer calls it.
    void runCycleTick();
    // Samples a run must capture before it is judged.
    int minimumCaptureCount() const { return (int) (captureSeconds * assist.sampleRate); }
    // Stops the capture and judges what it holds: with less than a second captured short of
    // the minimum count the run failed (no signal while the host played, else timed out);
    // otherwise the capture's own judgement (full scale, silence, the answer).
    kr::AssistEngine::Result judgeCapture();
    // The run cycle reads this millisecond clock; tests and offline rendering drive their own.
    void setClock (std::function<double()> clock) { nowMs = std::move (clock); }

    juce::AudioProcessorValueTreeState params;
    kr::stereo::ImageEngine engine;

    // ASSIST state. The audio thread writes the host fields and the capture; the
    // run fields below are message-thread values.
    kr::AssistEngine assist;
    std::atomic<double> hostBpm { 0.0 };
    std::atomic<bool> hostPlaying { true };
    std::atomic<bool> assistActive { false };
    std::atomic<bool> runRequested { false }; // set by any thread when the host turns "assist_run" on
    std::atomic<int> runGeneration { 0 };

    static constexpr int runIdle = 0, runListening = 1;
    double captureSeconds = 10.0;
    double timeoutSeconds = 12.0;
    double runStartMs = 0.0;
    int runState = runIdle;
    int answerCount = 0;
    bool answerOk = false;
    double answerWidth = 100.0;

    kr::OutputGuard outputGuard;

private:
    void timerCallback() override;
    void readHostPosition();
    void applyAnswer();

    struct RawValues
    {
        std::atomic<float>* width;
        std::atomic<float>* trimLow;
        std::atomic<float>* trimMid;
        std::atomic<float>* trimHigh;
        std::atomic<float>* monoBelow;
        std::atomic<float>* output;
        std::atomic<float>* safe;
        std::atomic<float>* autoMatch;
        std::atomic<float>* audition;
        std::atomic<float>* assistIntensity;
        std::atomic<float>* tuneOn;
        std::atomic<float>* tuneKey;
        std::atomic<float>* pitch;
    };
    RawValues raw;
    EditorFactory makeEditor;

    // The editor's view of this processor: delegations to the members above.
    class View final : public kr::ViewModel
    {
    public:
        explicit View (OrvaneProcessor& p)
            : processor (p)
        {
        }

        juce::AudioProcessorValueTreeState& parameterState() override { return processor.params; }
        const kr::stereo::Meters& meters() const override { return processor.engine.meters; }
        AssistStatus assistStatus() const override;
        void startAssist() override { processor.startAssist(); }
        void cancelAssist() override;

    private:
        OrvaneProcessor& processor;
    };
    View view { *this };
    std::function<double()> nowMs = []
    { return juce::Time::getMillisecondCounterHiRes(); };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneProcessor)
};
