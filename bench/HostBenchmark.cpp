// The built VST3 next to a one-band M/S tool (Calf Stereo Tools, LV2), both loaded
// through the framework's hosting as a DAW would load them. Each run processes the
// same 60 s of 48 kHz stereo noise in 512-frame blocks; only the time inside the
// process call counts. Rounds interleave every plug-in and setting so that load from
// other programs spreads over all of them; the summary gives medians over rounds.
//
//   orvane_host_bench [rounds] [another Orvane.vst3, e.g. an earlier build to compare]

#include <juce_audio_processors/juce_audio_processors.h>
#include "BenchSignals.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using orvane::bench::noise;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int seconds = 60;
const char* const calfUri = "http://calf.sourceforge.net/plugins/StereoTools";

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& fileOrUri)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrUri);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        std::fprintf (stderr, "%s: %s\n", fileOrUri.toRawUTF8(), error.toRawUTF8());
    return instance;
}

// A parameter by its identifier or its name.
juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& p, const juce::String& idOrName)
{
    for (auto* param : p.getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);
        if ((hosted != nullptr && hosted->getParameterID() == idOrName) || param->getName (100) == idOrName)
            return *param;
    }
    std::fprintf (stderr, "%s has no parameter %s; it has:\n", p.getName().toRawUTF8(), idOrName.toRawUTF8());
    for (auto* param : p.getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);
        std::fprintf (stderr, "  %s (%s)\n", param->getName (100).toRawUTF8(),
            hosted != nullptr ? hosted->getParameterID().toRawUTF8() : "");
    }
    std::exit (2);
}

void set (juce::AudioPluginInstance& p, const juce::String& idOrName, const juce::String& text)
{
    auto& param = parameter (p, idOrName);
    param.setValueNotifyingHost (param.getValueForText (text));
}

struct Run
{
    std::string plugin, setting;
    std::unique_ptr<juce::AudioPluginFormat> format; // outlives its instance
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<double> secondsPerRound;
};

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Seconds spent inside processBlock for the whole input.
double process (juce::AudioPluginInstance& p, const std::vector<float>& left, const std::vector<float>& right)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::chrono::steady_clock::duration inside {};
    p.reset();
    for (std::size_t at = 0; at + blockSize <= left.size(); at += blockSize)
    {
        std::copy_n (left.begin() + static_cast<long> (at), blockSize, buffer.getWritePointer (0));
        std::copy_n (right.begin() + static_cast<long> (at), blockSize, buffer.getWritePointer (1));
        midi.clear();
        const auto start = std::chrono::steady_clock::now();
        p.processBlock (buffer, midi);
        inside += std::chrono::steady_clock::now() - start;
    }
    return std::chrono::duration<double> (inside).count();
}

} // namespace

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 7;
    juce::ScopedJuceInitialiser_GUI juce;

    // Settings per plug-in. Calf has no governor, so its SAFE-held run is its wide run:
    // the same side level of 2.2 (WIDTH 220 %).
    struct Setting
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> orvane, calf;
    };
    const std::vector<Setting> settings {
        { "neutral", { { "Width", "100" }, { "Safe", "off" }, { "Mono Below", "20" } }, {} },
        { "wide", { { "Width", "220" }, { "Safe", "off" }, { "Mono Below", "120" } }, { { "S Level", "2.2" } } },
        { "safe-held", { { "Width", "220" }, { "Safe", "on" }, { "Mono Below", "120" } }, { { "S Level", "2.2" } } },
    };

    std::vector<Run> runs;
    for (const auto& s : settings)
        for (const bool orvane : { true, false })
        {
            Run run;
            run.plugin = orvane ? "Orvane VST3" : "Calf Stereo Tools LV2";
            run.setting = s.name;
            if (orvane)
                run.format = std::make_unique<juce::VST3PluginFormat>();
            else
                run.format = std::make_unique<juce::LV2PluginFormat>();
            const juce::String bundle = argc > 2 ? juce::String (argv[2]) : juce::String (ORVANE_VST3_BUNDLE);
            run.instance = load (*run.format, orvane ? bundle : juce::String (calfUri));
            if (run.instance == nullptr)
            {
                std::fprintf (stderr, "could not load %s\n", run.plugin.c_str());
                return 1;
            }
            auto& p = *run.instance;
            p.enableAllBuses();
            p.setPlayConfigDetails (2, 2, sampleRate, blockSize);
            p.prepareToPlay (sampleRate, blockSize);
            for (const auto& [id, text] : orvane ? s.orvane : s.calf)
            {
                set (p, id, text);
                std::printf ("%-22s %-10s %-12s = %s\n", run.plugin.c_str(), s.name, id,
                    parameter (p, id).getCurrentValueAsText().toRawUTF8());
            }
            runs.push_back (std::move (run));
        }

    const int n = static_cast<int> (sampleRate) * seconds;
    const auto left = noise (1, n), right = noise (2, n);

    // A warm-up run each, then the rounds; each round starts at another run.
    for (auto& r : runs)
        process (*r.instance, left, right);
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < runs.size(); ++i)
        {
            auto& r = runs[(i + static_cast<std::size_t> (round)) % runs.size()];
            r.secondsPerRound.push_back (process (*r.instance, left, right));
        }

    std::printf ("\n%d rounds of %d s of 48 kHz stereo noise in %d-frame blocks; medians of the time inside processBlock\n",
        rounds, seconds, blockSize);
    std::printf ("%-12s %-24s %12s %14s %16s\n", "setting", "plug-in", "median s", "real-time x", "Orvane / Calf");
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2)
    {
        const double orvane = median (runs[i].secondsPerRound), calf = median (runs[i + 1].secondsPerRound);
        std::printf ("%-12s %-24s %12.4f %14.0f %16s\n", runs[i].setting.c_str(), runs[i + 1].plugin.c_str(), calf,
            seconds / calf, "");
        std::printf ("%-12s %-24s %12.4f %14.0f %15.2fx\n", runs[i].setting.c_str(), runs[i].plugin.c_str(), orvane,
            seconds / orvane, orvane / calf);
    }
    return 0;
}
