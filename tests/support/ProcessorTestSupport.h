#pragma once

// Helpers the processor, state and editor tests share.
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace test_support
{
inline void setPlain (OrvaneProcessor& p, const char* id, float plain)
{
    auto* param = p.params.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

inline float raw (OrvaneProcessor& p, const char* id) { return p.params.getRawParameterValue (id)->load(); }

// A saved state as the framework writes one: magic word, length word, the XML text
// and its terminating zero. The length word can be given to doctor the header.
inline juce::MemoryBlock blobFromText (const std::string& xml, std::optional<int> lengthWord = {})
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (lengthWord.value_or ((int) xml.size()));
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    out.flush();
    return block;
}

// A processor prepared the way a host prepares one.
inline void prepare (OrvaneProcessor& p, double rate = 48000.0, int block = 512)
{
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

struct FakePlayHead : juce::AudioPlayHead
{
    std::optional<double> bpm;
    bool playing = true;
    bool hasPosition = true;
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        info.setIsPlaying (playing);
        return info;
    }
};

// Stereo noise with independent mid and side, the side scaled by sideGain.
struct NoiseSource
{
    std::mt19937 rng { 1234 };
    std::normal_distribution<float> gauss { 0.0f, 1.0f };
    float level = 0.1f, sideGain = 1.0f;
    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float m = level * gauss (rng), s = level * sideGain * gauss (rng);
            buffer.setSample (0, i, m + s);
            buffer.setSample (1, i, m - s);
        }
    }
};

// Writes std::cerr into a string for the scope's life.
struct CaptureStderr
{
    std::ostringstream text;
    std::streambuf* previous = std::cerr.rdbuf (text.rdbuf());
    ~CaptureStderr() { std::cerr.rdbuf (previous); }
    std::string str() const { return text.str(); }
};
} // namespace test_support
