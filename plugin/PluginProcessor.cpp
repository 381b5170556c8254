#include "plugin/PluginProcessor.h"
#include "plugin/PluginState.h"

OrvaneProcessor::OrvaneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      params (*this, nullptr, "PARAMS", makeLayout())
{
    params.addParameterListener (orvane::ids::assistRun, this);
    startTimer (100);
}

OrvaneProcessor::~OrvaneProcessor()
{
    stopTimer();
    params.removeParameterListener (orvane::ids::assistRun, this);
}

void OrvaneProcessor::prepareToPlay (double, int)
{
    setLatencySamples (0);
}

void OrvaneProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
}

void OrvaneProcessor::reset() {}

juce::AudioProcessorEditor* OrvaneProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void OrvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    orvane::writeState (params, destData);
}

void OrvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    orvane::readState (params, data, sizeInBytes);
}

bool OrvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void OrvaneProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == orvane::ids::assistRun && newValue >= 0.5f)
        runRequested.store (true, std::memory_order_release);
}

void OrvaneProcessor::timerCallback() {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvaneProcessor();
}
