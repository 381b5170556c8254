#include "plugin/PluginState.h"
#include "plugin/ParameterIds.h"

namespace orvane
{
namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idKey { "id" };
const juce::Identifier valueKey { "value" };
const juce::Identifier versionKey { "stateVersion" };
} // namespace

void setInTree (juce::ValueTree& tree, const juce::String& paramId, float value)
{
    for (auto child : tree)
    {
        if (child.hasType (paramType) && child.getProperty (idKey).toString() == paramId)
        {
            child.setProperty (valueKey, (double) value, nullptr);
            return;
        }
    }

    juce::ValueTree child { paramType };
    child.setProperty (idKey, paramId, nullptr);
    child.setProperty (valueKey, (double) value, nullptr);
    tree.appendChild (child, nullptr);
}

void writeState (juce::AudioProcessorValueTreeState& params, juce::MemoryBlock& dest)
{
    auto copy = params.copyState(); // flushes the live values and deep-copies under the state's lock
    copy.setProperty (versionKey, stateVersion, nullptr);
    setInTree (copy, ids::audition, 0.0f);
    setInTree (copy, ids::assistRun, 0.0f);

    if (auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

void readState (juce::AudioProcessorValueTreeState& params, const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (params.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    if ((int) tree.getProperty (versionKey, 1) <= 1)
        setInTree (tree, ids::autoMatch, 0.0f); // older projects had no output match

    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).getProperty (idKey).toString() == "skin")
            tree.removeChild (i, nullptr);

    setInTree (tree, ids::audition, 0.0f);
    setInTree (tree, ids::assistRun, 0.0f);

    // A parameter the blob does not mention keeps its value. The framework would
    // give it a fresh child without a value, and so its default.
    for (auto* param : params.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            if (! tree.getChildWithProperty (idKey, ranged->paramID).isValid())
                setInTree (tree, ranged->paramID, ranged->convertFrom0to1 (ranged->getValue()));

    params.replaceState (tree);
}
} // namespace orvane
