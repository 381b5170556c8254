#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "assist/AssistEngine.h"
#include "engine/ImageEngine.h"
#include "engine/OutputGuard.h"
#include "plugin/AssistRun.h"
#include "plugin/ParameterIds.h"

#include <atomic>

class OrvaneProcessor : public juce::AudioProcessor, private juce::Timer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    OrvaneProcessor();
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
    bool hasEditor() const override { return true; }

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

    // One tick of the ASSIST run cycle; the 100 ms timer calls it.
    void runCycleTick();

    juce::AudioProcessorValueTreeState params;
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneProcessor)
};
