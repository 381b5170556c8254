#pragma once

#include "engine/BandCentres.h"
#include "engine/BandLayout.h"
#include "engine/Biquad.h"
#include "engine/BiquadBank.h"
#include "engine/EngineParams.h"
#include "engine/Meters.h"

#include <atomic>
#include <memory>

namespace kr::stereo
{

// The width engine: mid/side conversion, MONO BELOW, regional weighting, ten
// per-band side gains governed by SAFE, the meters, the level-matched output stage
// and the audio-thread side of the ASSIST band energies.
//
// Its state is private, in the groups below; view() shows all of it read-only to
// tests, benchmarks and the command line. process(), retune() and restart()
// allocate nothing, lock nothing and make no system call.
class ImageEngine
{
public:
    static constexpr int numBands = layout::numBands;
    static constexpr int numCrossovers = 9;
    static constexpr int numRegions = layout::numRegions;
    static constexpr int controlPeriod = 32;
    static constexpr int ringSize = 29;
    static constexpr double initialSampleRate = 48000.0; // until the first prepare
    // The MONO BELOW high-pass is redesigned only once the cutoff has moved more than
    // this from the cutoff it was last designed for.
    static constexpr double monoBelowRedesignStep = 0.001; // Hz

    // Tuning: every frequency-dependent coefficient, with the states of the filters
    // that use them.
    struct Tuning
    {
        double sampleRate = initialSampleRate;
        double clampedCentres[numBands] {};
        double crossovers[numCrossovers] {};
        BiquadBank<numCrossovers> crossoverLowpass;
        Biquad regionLowpass;
        Biquad regionHighpass;
        BandPassBank midBand, preBand, postBand, rawSideBand;
        double overlap[numBands][numBands][numBands] {}; // [band][j][k]
        // The same matrices with the band index last, so the governor runs the ten
        // quadratic forms side by side; each form keeps its own summation order.
        double overlapByBand[numBands][numBands][numBands] {}; // [j][k][band]
    };

    // Band split and width
    struct BandSplit
    {
        Biquad monoBelowHighpass;
        double monoBelowCutoff = 120.0, monoBelowCutoffTarget = 120.0;
        double monoBelowDesignedCutoff = 120.0; // the cutoff monoBelowHighpass was designed for
        double monoBelowOn = 1.0, monoBelowOnTarget = 1.0;
        double regionWidth[numRegions] { 1.0, 1.0, 1.0 };
        double regionWidthTarget[numRegions] { 1.0, 1.0, 1.0 };
        double bandGain[numBands];
        double bandGainTarget[numBands];
        double bandGainStep[numBands] {};
        int controlPhase = 0;
        double paramSmooth = 0.0;
        double rampStep = 0.0;
    };

    // Governor and meters: the running statistics, the governor's own state and
    // their coefficients.
    struct GovernorMeters
    {
        double midEnergy[numBands] {};
        double preEnergy[numBands] {};
        double postEnergy[numBands] {};
        double midPostCross[numBands] {};
        double heldGain[numBands];
        double trimLog[numBands] {};
        double lrProduct = 0.0, leftEnergy = 0.0, rightEnergy = 0.0;
        double monoRing[ringSize] {};
        double totalRing[ringSize] {};
        double partialMono = 0.0, partialTotal = 0.0;
        int windowLength = 4800;
        int windowCount = 0;
        int ringIndex = 0;
        double meterCoeff = 0.0;
        double corrCoeff = 0.0;
        double attackCoeff = 0.0;
        double releaseCoeff = 0.0;
        double trimCoeff = 0.0;
    };

    // Output stage
    struct OutputStage
    {
        double inEnergy = 0.0, outEnergy = 0.0;
        double matchOn = 1.0, matchOnTarget = 1.0;
        double outputGain = 1.0, outputGainTarget = 1.0;
        double auditionMid = 1.0, auditionSideLeft = 1.0, auditionSideRight = -1.0;
        double auditionMidTarget = 1.0, auditionSideLeftTarget = 1.0, auditionSideRightTarget = -1.0;
        double matchCoeff = 0.0;
        double auditionCoeff = 0.0;
        double matchMax = 3.9810717055349722; // +12 dB
        double matchMin = 0.251188643150958; // -12 dB
    };

    // ASSIST band energies
    struct AssistBands
    {
        int seenGeneration = 0;
        double bandMidEnergy[numBands] {};
        double bandSideEnergy[numBands] {};
        std::atomic<double> publishedMid[numBands] {};
        std::atomic<double> publishedSide[numBands] {};

        static_assert (std::atomic<double>::is_always_lock_free);
    };

    // Allocates the table of designed tunings and tunes to the fixed grid at
    // sampleRate (another rate than the processor's 48 kHz only for tests of the
    // tuning); every other value is its before-prepare value.
    explicit ImageEngine (double sampleRate = initialSampleRate);
    ImageEngine (const ImageEngine&) = delete;
    ImageEngine& operator= (const ImageEngine&) = delete;

    // Stores the snapshot (retuning if its centres differ), starts every smoothed
    // value at its target, stores the rate with every coefficient, designs the
    // MONO BELOW high-pass, retunes and resets. A rate that is not a positive finite
    // number keeps the previous rate, so no coefficient can become NaN.
    void prepare (double sampleRate, const EngineParams& snapshot) noexcept;

    // Exactly prepare at the rate the engine already has: the output guard's restart
    // on the audio thread. The designs for a prepared rate exist, so it only copies.
    void restart (const EngineParams& snapshot) noexcept;

    // Sets every frequency-dependent coefficient for centres at the current rate.
    // Filter states, gains and statistics stay as they are. The sets the parameters
    // can produce are designed at prepare, so on the audio thread this only copies.
    void retune (const BandCentres& centres) noexcept;

    // Clears filter states, gains and statistics, then publishes.
    void reset() noexcept;

    // Stores readMeters() of the statistics into meters and, during an ASSIST run,
    // copies the band energies for the message thread.
    void publish() noexcept;

    // The meters that running statistics give for an asked WIDTH (%). Pure: publish()
    // stores it, and the command line applies it to statistics averaged over a file.
    static MeterReading readMeters (const GovernorMeters& statistics, double width) noexcept;

    // One block of at least two channels, processed in place. A block with no
    // samples changes nothing.
    void process (float* left, float* right, int numSamples, const EngineParams& snapshot,
        const std::atomic<int>& runGeneration) noexcept;

    // The SAFE step run every controlPeriod samples: writes ten band-gain targets.
    void governorStep (double* targets) noexcept;

    // The vector width of the per-sample chain and the SAFE step. Both paths give
    // the same bits; the wider one is chosen at start-up where the processor has it.
    enum class SimdPath
    {
        sse2,
        avx2
    };
    static bool avx2Supported() noexcept;
    static SimdPath simdPath() noexcept;
    // Forces a path for every engine (tests, benchmarks); AVX2 only where supported.
    static void useSimdPath (SimdPath path) noexcept;

    double publishedMidEnergy (int band) const noexcept;
    double publishedSideEnergy (int band) const noexcept;

    // Written after every block, read by the editor without a lock.
    Meters meters;

    // Everything the engine holds, read-only.
    struct View
    {
        const EngineParams& settings; // latest snapshot; its centres are the ones the engine is tuned to
        const Tuning& tuning;
        const BandSplit& split;
        const GovernorMeters& governor;
        const OutputStage& output;
        const AssistBands& assist;
    };
    View view() const noexcept { return { settings, tuning, split, governor, output, assist }; }

private:
    EngineParams settings;
    Tuning tuning;
    BandSplit split;
    GovernorMeters governor;
    OutputStage output;
    AssistBands assist;

    // Everything retune derives from one set of centres at one rate.
    struct TuningDesign
    {
        BandCentres centres {};
        double clampedCentres[numBands];
        double crossovers[numCrossovers];
        LaneCoefficients<numCrossovers> crossoverLowpass;
        Biquad regionLowpass, regionHighpass;
        LaneCoefficients<numBands> bandPass;
        double overlap[numBands][numBands][numBands];
        double overlapByBand[numBands][numBands][numBands];
    };

    static void designTuning (const BandCentres& centres, double fs, TuningDesign& design) noexcept;
    void applyTuning (const TuningDesign& design) noexcept;
    // Designs every set of centres the parameters can produce, once per rate.
    void prepareTunings() noexcept;

    // numCentreSets designs for designRate, plus one spare for any other centres.
    std::unique_ptr<TuningDesign[]> designs = std::make_unique<TuningDesign[]> (numCentreSets + 1);
    double designRate = 0.0;

    // Signals of the chain between two control ticks.
    struct Stretch
    {
        double mid[controlPeriod], side[controlPeriod], s2[controlPeriod], s3[controlPeriod];
    };

    static const double trimLogFloor, trimLogCeiling;

    void setTargets() noexcept;
    void designMonoBelowHighpass() noexcept;
    // The block's samples in stretches that end at control ticks.
    template<SimdPath path>
    void runStretches (float* left, float* right, int numSamples, bool assistActive) noexcept;
    template<SimdPath path>
    void governorStepOn (double* targets) noexcept;
    // Mid/side, MONO BELOW, regional weighting and band gains.
    template<SimdPath path>
    void splitSide (const float* left, const float* right, int length, Stretch& stretch) noexcept;
    // Band meters, and the ASSIST band energies while a run is active.
    template<SimdPath path, bool withAssist>
    void measureBands (int length, const Stretch& stretch) noexcept;
    // Broadband meters and the output stage.
    template<SimdPath path>
    void writeOutput (float* left, float* right, int length, const Stretch& stretch) noexcept;
};

} // namespace kr::stereo
