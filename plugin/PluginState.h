#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/Comparison.h"
#include "plugin/EditorSize.h"

#include <optional>

namespace orvane
{
// Written into every saved state; states without it are version 1.
inline constexpr int stateVersion = 2;

// Sets "value" of the first "PARAM" child whose "id" matches, or appends such a child.
void setInTree (juce::ValueTree& tree, const juce::String& paramId, float value);

// What a saved state holds besides the parameters and the comparison: the views'
// settings, each in a child element of its own that the parameters never see.
struct ViewState
{
    double editorScale = kr::editor_size::defaultScale; // of the editor's design size
};

// The saved blob: the parameter tree with the version stamp and the one-shot
// switches forced off, the factory program by name, the comparison's inactive
// slot (the active one is the parameters) and the view state. Never touches the
// live tree.
void writeState (juce::AudioProcessorValueTreeState& params, const kr::Comparison& comparison, const ViewState& view,
    juce::MemoryBlock& dest);

// Applies a saved blob and returns its view state, or ignores it when it cannot be
// read and returns nothing: a rejected blob leaves every parameter and the
// comparison as they were. A blob without a comparison (saved before there was
// one) loads into A, and B then equals A; one without a known program name sets
// program 0; one from before the editor could be resized gives the design size.
std::optional<ViewState> readState (juce::AudioProcessorValueTreeState& params, const void* data, int sizeInBytes,
    kr::Comparison& comparison);
} // namespace orvane
