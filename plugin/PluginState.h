#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvane
{
// Written into every saved state; states without it are version 1.
inline constexpr int stateVersion = 2;

// Sets "value" of the first "PARAM" child whose "id" matches, or appends such a child.
void setInTree (juce::ValueTree& tree, const juce::String& paramId, float value);

// The saved blob: the parameter tree with the version stamp and the one-shot
// switches forced off. Never touches the live tree.
void writeState (juce::AudioProcessorValueTreeState& params, juce::MemoryBlock& dest);

// Applies a saved blob, or ignores it when it cannot be read; a rejected blob
// leaves every parameter as it was.
void readState (juce::AudioProcessorValueTreeState& params, const void* data, int sizeInBytes);
} // namespace orvane
