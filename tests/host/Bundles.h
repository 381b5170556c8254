#pragma once

#include <juce_core/juce_core.h>

// The bundles under test: the build's own, unless ORVANE_VST3_BUNDLE or
// ORVANE_LV2_BUNDLE in the environment names others (a package's, unpacked).
namespace host_test
{
inline juce::String vst3Bundle() { return juce::SystemStats::getEnvironmentVariable ("ORVANE_VST3_BUNDLE", ORVANE_VST3_BUNDLE); }
inline juce::String lv2Bundle() { return juce::SystemStats::getEnvironmentVariable ("ORVANE_LV2_BUNDLE", ORVANE_LV2_BUNDLE); }
} // namespace host_test
