#include "editor/EditorSizing.h"
#include "editor/DesktopScale.h"

namespace orvane
{
EditorSizing::EditorSizing (juce::AudioProcessorEditor& e, kr::SizeView& s)
    : editor (e)
    , store (s)
{
    desktopScale = desktop::scaleOf (desktop::currentHints());
    editor.setResizable (true, false);
    editor.getConstrainer()->setFixedAspectRatio ((double) kr::editor_size::designWidth / kr::editor_size::designHeight);
    updateUnitScale();
    applyScale (store.editorScale());
}

void EditorSizing::resized()
{
    if (! applyingSize && editor.getWidth() > 0)
    {
        store.setEditorScale (editor.getWidth() / (kr::editor_size::designWidth * unitScale));
        appliedScale = store.editorScale();
    }
}

void EditorSizing::hostScaleChanged (float newScale)
{
    hostScale = newScale;
    updateUnitScale();
    applyScale (appliedScale);
}

void EditorSizing::followStoredSize()
{
    if (! juce::approximatelyEqual (store.editorScale(), appliedScale))
        applyScale (store.editorScale());
}

void EditorSizing::updateUnitScale()
{
    // A host that scales the editor has taken the desktop's scale into account;
    // otherwise the editor asks for what the framework's own display scale (1 in a
    // plug-in on Linux, the whole-pixel desktop scale in a stand-alone program under
    // a window manager) leaves out.
    if (! juce::approximatelyEqual (hostScale, 1.0))
    {
        unitScale = 1.0;
        return;
    }
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto frameworkScale = display != nullptr && display->scale > 0.0 ? display->scale : 1.0;
    unitScale = desktopScale / frameworkScale;
}

void EditorSizing::applyScale (double userScale)
{
    namespace size = kr::editor_size;
    const auto scale = size::usableScale (userScale).value_or (size::defaultScale);
    const auto pixels = [this] (int design, double share)
    { return juce::roundToInt (design * share * unitScale); };

    const juce::ScopedValueSetter<bool> own (applyingSize, true);
    editor.setResizeLimits (pixels (size::designWidth, size::minScale), pixels (size::designHeight, size::minScale),
        pixels (size::designWidth, size::maxScale), pixels (size::designHeight, size::maxScale));
    editor.setSize (pixels (size::designWidth, scale), pixels (size::designHeight, scale));
    appliedScale = scale;
}
} // namespace orvane
