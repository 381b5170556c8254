// The plug-in as the host gets it: the one place that knows both the processor
// and the editor. It is compiled only into the plug-in's shared code, so the
// processor's own library stays free of the web view.
#include "editor/WebUiEditor.h"
#include "plugin/PluginProcessor.h"

namespace
{
juce::AudioProcessorEditor* makeWebUiEditor (OrvaneProcessor& processor)
{
    return new WebUiEditor (processor.viewModel(), processor);
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvaneProcessor (makeWebUiEditor);
}
