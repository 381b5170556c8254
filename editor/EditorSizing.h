#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/EditorSize.h"
#include "plugin/ViewModel.h"

namespace orvane
{
// The editor's size and scale: the design size (kr::editor_size) times the share
// the processor keeps times the desktop's scale that neither the framework nor the
// host applies; the constrainer keeps the design's proportions and the limits, and
// every size a host or the user gives is stored back.
class EditorSizing
{
public:
    EditorSizing (juce::AudioProcessorEditor& editor, kr::SizeView& store);

    // The editor's resized(): a size the user or the host chose is stored.
    void resized();
    // The host's own scale (VST3's content scale, LV2's scale factor); the framework
    // applies it as a transform, and the desktop's scale is then left to it.
    void hostScaleChanged (float newScale);
    // Takes the size a restored state brought, if it differs from the one shown.
    void followStoredSize();

    // Editor pixels per design pixel at the design size.
    double getUnitScale() const noexcept { return unitScale; }

private:
    // Sets the size limits and the size for a share of the design size.
    void applyScale (double userScale);
    void updateUnitScale();

    juce::AudioProcessorEditor& editor;
    kr::SizeView& store;
    double desktopScale = 1.0; // device pixels per pixel, as the desktop asks
    double hostScale = 1.0;
    double unitScale = 1.0;
    // The share of the design size last applied or stored; a restored state that
    // differs is applied by followStoredSize.
    double appliedScale = kr::editor_size::defaultScale;
    bool applyingSize = false;
};
} // namespace orvane
