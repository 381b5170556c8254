// Cost of the processor per stereo sample at 48 kHz in 512-sample blocks, against
// a bare loop of as many independent biquad sections as the engine runs.

#include "plugin/PluginProcessor.h"
#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace
{

using orvane::bench::noise;

using kr::stereo::ImageEngine;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 64; // a loop of noise, long enough to keep the governor honest

// The processor flushes denormals for every block; do the same here.
void flushDenormals()
{
#if defined(__SSE__) || defined(_M_X64)
    _mm_setcsr (_mm_getcsr() | 0x8040);
#endif
}

enum class Case
{
    neutral,
    defaults, // the parameter defaults: the retune case without its retunes
    safeHeld,
    assist,
    retune
};

void setPlain (OrvaneProcessor& p, const char* id, float plain)
{
    auto* param = p.params.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// The real processor, as a host drives it: parameters through the parameter
// objects, then blocks through processBlock.
void runProcessor (benchmark::State& state, Case which)
{
    namespace id = orvane::ids;
    auto processor = std::make_unique<OrvaneProcessor>();
    OrvaneProcessor& p = *processor;
    if (which == Case::neutral)
    {
        setPlain (p, id::safe, 0.0f);
        setPlain (p, id::monoBelow, kr::spec (kr::Param::monoBelow).minimum); // off
    }
    if (which == Case::safeHeld)
        setPlain (p, id::width, kr::spec (kr::Param::width).maximum);
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    if (which == Case::assist)
        p.assistRun.startAssist();

    const std::vector<float> left = noise (1, blockSize * numBlocks), right = noise (2, blockSize * numBlocks);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto load = [&] (long block)
    {
        const auto at = static_cast<long> ((block % numBlocks) * blockSize);
        std::copy_n (left.begin() + at, blockSize, buffer.getWritePointer (0));
        std::copy_n (right.begin() + at, blockSize, buffer.getWritePointer (1));
    };

    // Settle the governor first so the held case measures held bands.
    for (long i = 0; i < 200; ++i)
    {
        load (i);
        p.processBlock (buffer, midi);
    }
    int heldBands = 0;
    for (int b = 0; b < ImageEngine::numBands; ++b)
        heldBands += p.engine.view().governor.heldGain[b] < 1.0 ? 1 : 0;

    long block = 0;
    for (auto _ : state)
    {
        // Every block of the retune case moves the key, so each one retunes.
        if (which == Case::retune)
            setPlain (p, id::tuneKey, static_cast<float> (block & 1));
        load (block);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++block;
    }
    state.counters["held_bands"] = heldBands;
}

// 72 independent sections per sample: the engine's one high-pass, two region
// filters, nine crossovers and three banks of ten two-section band-passes.
constexpr int bareSections = 72;
struct BareBank
{
    double b0[bareSections], b1[bareSections], b2[bareSections], a1[bareSections], a2[bareSections],
        s1[bareSections] {}, s2[bareSections] {};
};

inline void bareBlock (BareBank& k, const float* x)
{
    for (int n = 0; n < blockSize; ++n)
    {
        const double in = x[n];
        for (int i = 0; i < bareSections; ++i)
        {
            const double y = k.b0[i] * in + k.s1[i];
            k.s1[i] = k.b1[i] * in - k.a1[i] * y + k.s2[i];
            k.s2[i] = k.b2[i] * in - k.a2[i] * y;
        }
    }
}

void bareBlockBaseline (BareBank& k, const float* x) { bareBlock (k, x); }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same loop with 256-bit vectors (no fused multiply-adds): the floor of the
// engine's AVX2 path.
__attribute__ ((target ("avx2"))) void bareBlockAvx2 (BareBank& k, const float* x) { bareBlock (k, x); }
#endif

void bareBiquads (benchmark::State& state, bool avx2)
{
    flushDenormals();
    if (avx2 && ! ImageEngine::avx2Supported())
    {
        state.SkipWithError ("no AVX2");
        return;
    }
    auto bank = std::make_unique<BareBank>();
    for (int i = 0; i < bareSections; ++i)
    {
        kr::stereo::Biquad design;
        design.setBandpass (30.0 * (1 + i), sampleRate);
        bank->b0[i] = design.b0;
        bank->b1[i] = design.b1;
        bank->b2[i] = design.b2;
        bank->a1[i] = design.a1;
        bank->a2[i] = design.a2;
    }
    const std::vector<float> input = noise (3, blockSize * numBlocks);
    long block = 0;
    for (auto _ : state)
    {
        const float* x = input.data() + (block % numBlocks) * blockSize;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        if (avx2)
            bareBlockAvx2 (*bank, x);
        else
#endif
            bareBlockBaseline (*bank, x);
        benchmark::DoNotOptimize (bank->s1);
        benchmark::ClobberMemory();
        ++block;
    }
}

// Collects the CPU time per block of every repetition of each case; the summary
// gives the median, so a repetition disturbed by other programs does not decide it.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                samples[run.run_name.str()].push_back (run.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns (runs);
    }

    std::map<std::string, double> medians() const
    {
        std::map<std::string, double> out;
        for (auto [name, v] : samples)
        {
            std::sort (v.begin(), v.end());
            const auto n = v.size();
            out[name] = n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
        }
        return out;
    }

    std::map<std::string, std::vector<double>> samples;
};

} // namespace

BENCHMARK_CAPTURE (runProcessor, neutral, Case::neutral);
BENCHMARK_CAPTURE (runProcessor, defaults, Case::defaults);
BENCHMARK_CAPTURE (runProcessor, safe_held_width220, Case::safeHeld);
BENCHMARK_CAPTURE (runProcessor, assist_active, Case::assist);
BENCHMARK_CAPTURE (runProcessor, retune_every_block, Case::retune);
BENCHMARK_CAPTURE (bareBiquads, baseline, false)->Name ("bare_72_biquads");
BENCHMARK_CAPTURE (bareBiquads, avx2, true)->Name ("bare_72_biquads_avx2");

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce; // the processor owns a message-thread timer
    // ORVANE_SIMD=sse2 measures the baseline path on a processor that has AVX2.
    if (const char* simd = std::getenv ("ORVANE_SIMD"); simd != nullptr && std::string (simd) == "sse2")
        ImageEngine::useSimdPath (ImageEngine::SimdPath::sse2);
    std::printf ("engine path: %s\n", ImageEngine::simdPath() == ImageEngine::SimdPath::avx2 ? "AVX2" : "SSE2");
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    const auto nsPerBlock = reporter.medians();
    const auto bare = nsPerBlock.find ("bare_72_biquads");
    std::printf ("\n%-34s %14s %14s %16s\n", "case (48 kHz, 512-sample blocks)", "ns per sample", "real-time x", "vs bare loop");
    for (const auto& [name, ns] : nsPerBlock)
    {
        const double nsPerSample = ns / blockSize;
        const double realTime = (blockSize / sampleRate) / (ns * 1e-9);
        if (bare != nsPerBlock.end() && bare->second > 0.0)
            std::printf ("%-34s %14.1f %14.0f %15.2fx\n", name.c_str(), nsPerSample, realTime, ns / bare->second);
        else
            std::printf ("%-34s %14.1f %14.0f %16s\n", name.c_str(), nsPerSample, realTime, "-");
    }
    // The retune case differs from the defaults case only by one retune per block.
    const auto retune = nsPerBlock.find ("runProcessor/retune_every_block"), plain = nsPerBlock.find ("runProcessor/defaults");
    if (retune != nsPerBlock.end() && plain != nsPerBlock.end())
        std::printf ("\nretune: %.1f us (median retune_every_block minus median defaults, per block)\n",
            (retune->second - plain->second) * 1e-3);
    benchmark::Shutdown();
    return 0;
}
