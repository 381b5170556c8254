// The per-sample chain and the SAFE step, compiled once per vector width: included
// by ImageEngineKernelsSse2.cpp and, under a target("avx2") pragma, by
// ImageEngineKernelsAvx2.cpp. It includes nothing itself, so every library function
// it calls is declared (and, where inline, compiled) for the baseline processor.
// Wider vectors only run more bands side by side; each band keeps its own operations
// in their own order, and no multiply-add is fused, so both paths give the same bits.

namespace kr::stereo
{

namespace
{

// A linear fade that never passes its target.
inline double stepToward (double value, double target, double step) noexcept
{
    if (value < target)
        return std::min (value + step, target);
    if (value > target)
        return std::max (value - step, target);
    return value;
}

// One step of a one-pole glide that lands exactly once within 1e-9.
inline double glide (double value, double target, double coeff) noexcept
{
    value += (target - value) * coeff;
    return std::abs (target - value) < 1e-9 ? target : value;
}

} // namespace

template<ImageEngine::SimdPath path>
void ImageEngine::splitSide (const float* left, const float* right, int length, Stretch& st) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        split.monoBelowOn = stepToward (split.monoBelowOn, split.monoBelowOnTarget, split.rampStep);

        const double xL = left[i];
        const double xR = right[i];
        const double mid = (xL + xR) * 0.5;
        const double side = (xL - xR) * 0.5;

        const double highpassed = split.monoBelowHighpass.process (side);
        const double s1 = side + (highpassed - side) * split.monoBelowOn;

        for (int r = 0; r < numRegions; ++r)
            split.regionWidth[r] = glide (split.regionWidth[r], split.regionWidthTarget[r], split.paramSmooth);

        const double lowRegion = tuning.regionLowpass.process (s1);
        const double highRegion = tuning.regionHighpass.process (s1);
        const double s2 = split.regionWidth[1] * s1 + (split.regionWidth[0] - split.regionWidth[1]) * lowRegion
            + (split.regionWidth[2] - split.regionWidth[1]) * highRegion;

        // Telescoping sum over the crossover chain: band k's gain applies between
        // crossovers k-1 and k. Kept strictly sequential.
        double lowpassed[numCrossovers];
        tuning.crossoverLowpass.process (s2, lowpassed);
        double s3 = split.bandGain[9] * s2;
        for (int k = 0; k < numCrossovers; ++k)
            s3 += (split.bandGain[k] - split.bandGain[k + 1]) * lowpassed[k];
        for (int b = 0; b < numBands; ++b)
            split.bandGain[b] += split.bandGainStep[b];

        st.mid[i] = mid;
        st.side[i] = side;
        st.s2[i] = s2;
        st.s3[i] = s3;
    }
}

namespace
{

// One sample through both sections of one band. retune writes the same
// coefficients into all four banks, so the meters read them from one bank.
inline double bandPass (const BandPassBank& c, BandPassBank& bank, int b, double x) noexcept
{
    const double first = c.b0[b] * x + bank.s1[0][b];
    bank.s1[0][b] = c.b1[b] * x - c.a1[b] * first + bank.s2[0][b];
    bank.s2[0][b] = c.b2[b] * x - c.a2[b] * first;

    const double second = c.b0[b] * first + bank.s1[1][b];
    bank.s1[1][b] = c.b1[b] * first - c.a1[b] * second + bank.s2[1][b];
    bank.s2[1][b] = c.b2[b] * first - c.a2[b] * second;
    return second;
}

} // namespace

template<ImageEngine::SimdPath path, bool withAssist>
void ImageEngine::measureBands (int length, const Stretch& st) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const double mid = st.mid[i];
        const double s2 = st.s2[i];
        const double s3 = st.s3[i];
        const double side = st.side[i];
        // One pass over the bands runs all three meter banks, so each band's
        // values stay in registers from filter to energy.
        for (int b = 0; b < numBands; ++b)
        {
            const double m = bandPass (tuning.midBand, tuning.midBand, b, mid);
            const double p = bandPass (tuning.midBand, tuning.preBand, b, s2);
            const double q = bandPass (tuning.midBand, tuning.postBand, b, s3);
            governor.midEnergy[b] += governor.meterCoeff * (m * m - governor.midEnergy[b]);
            governor.preEnergy[b] += governor.meterCoeff * (p * p - governor.preEnergy[b]);
            governor.postEnergy[b] += governor.meterCoeff * (q * q - governor.postEnergy[b]);
            governor.midPostCross[b] += governor.meterCoeff * (m * q - governor.midPostCross[b]);
            if constexpr (withAssist)
            {
                const double r = bandPass (tuning.midBand, tuning.rawSideBand, b, side);
                assist.bandMidEnergy[b] += m * m;
                assist.bandSideEnergy[b] += r * r;
            }
        }
    }
}

template<ImageEngine::SimdPath path>
void ImageEngine::writeOutput (float* left, float* right, int length, const Stretch& st) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const double mid = st.mid[i];
        const double side = st.side[i];
        const double s3 = st.s3[i];

        const double outL = mid + s3;
        const double outR = mid - s3;
        governor.lrProduct += governor.corrCoeff * (outL * outR - governor.lrProduct);
        governor.leftEnergy += governor.corrCoeff * (outL * outL - governor.leftEnergy);
        governor.rightEnergy += governor.corrCoeff * (outR * outR - governor.rightEnergy);

        governor.partialMono += mid * mid;
        governor.partialTotal += mid * mid + s3 * s3;
        if (++governor.windowCount >= governor.windowLength)
        {
            governor.monoRing[governor.ringIndex] = governor.partialMono;
            governor.totalRing[governor.ringIndex] = governor.partialTotal;
            governor.ringIndex = (governor.ringIndex + 1) % ringSize;
            governor.windowCount = 0;
            governor.partialMono = 0.0;
            governor.partialTotal = 0.0;
        }

        output.inEnergy += output.matchCoeff * (mid * mid + side * side - output.inEnergy);
        output.outEnergy += output.matchCoeff * (mid * mid + s3 * s3 - output.outEnergy);
        double match = 1.0;
        if (output.outEnergy > 1e-14 && output.inEnergy > 1e-14)
            match = std::clamp (std::sqrt (output.inEnergy / output.outEnergy), output.matchMin, output.matchMax);
        output.matchOn = stepToward (output.matchOn, output.matchOnTarget, split.rampStep);
        output.outputGain = glide (output.outputGain, output.outputGainTarget, split.paramSmooth);
        const double gain = ((match - 1.0) * output.matchOn + 1.0) * output.outputGain;

        output.auditionMid = glide (output.auditionMid, output.auditionMidTarget, output.auditionCoeff);
        output.auditionSideLeft = glide (output.auditionSideLeft, output.auditionSideLeftTarget, output.auditionCoeff);
        output.auditionSideRight = glide (output.auditionSideRight, output.auditionSideRightTarget, output.auditionCoeff);

        left[i] = static_cast<float> (gain * (s3 * output.auditionSideLeft + mid * output.auditionMid));
        right[i] = static_cast<float> (gain * (s3 * output.auditionSideRight + mid * output.auditionMid));
    }
}

template<ImageEngine::SimdPath path>
void ImageEngine::runStretches (float* left, float* right, int numSamples, bool assistActive) noexcept
{
    // The chain runs in stretches that end at the next control tick, one stage at a
    // time over the whole stretch: each value is computed exactly as in a
    // sample-by-sample loop, but the shorter loops let the processor overlap samples.
    for (int n = 0; n < numSamples;)
    {
        if (split.controlPhase == 0)
        {
            double next[numBands];
            governorStepOn<path> (next);
            for (int b = 0; b < numBands; ++b)
            {
                split.bandGain[b] = split.bandGainTarget[b]; // land exactly on the previous target
                split.bandGainStep[b] = (next[b] - split.bandGainTarget[b]) / 32.0;
                split.bandGainTarget[b] = next[b];
            }
        }
        const int length = std::min (controlPeriod - split.controlPhase, numSamples - n);
        split.controlPhase = (split.controlPhase + length) % controlPeriod;

        Stretch stretch;
        splitSide<path> (left + n, right + n, length, stretch);
        if (assistActive)
            measureBands<path, true> (length, stretch);
        else
            measureBands<path, false> (length, stretch);
        writeOutput<path> (left + n, right + n, length, stretch);
        n += length;
    }
}

template<ImageEngine::SimdPath path>
void ImageEngine::governorStepOn (double* targets) noexcept
{
    // During an ASSIST run the governor lets go, so ASSIST hears the unlimited result.
    const bool active = settings.safe && ! settings.assistActive;

    double bandTarget[numBands];
    bool anyHeld = false;
    for (int b = 0; b < numBands; ++b)
    {
        // The gain at which the band's side energy equals its mid energy: correlation 0.
        double allowed = 1.0;
        if (active && governor.preEnergy[b] > 0.0 && governor.midEnergy[b] + governor.preEnergy[b] > 1e-12)
            allowed = std::min (std::sqrt (governor.midEnergy[b] / governor.preEnergy[b]), 1.0);

        const double coeff = allowed < governor.heldGain[b] ? governor.attackCoeff : governor.releaseCoeff;
        governor.heldGain[b] += (allowed - governor.heldGain[b]) * coeff;
        if (std::abs (1.0 - governor.heldGain[b]) < 1e-6 && allowed >= 1.0)
            governor.heldGain[b] = 1.0;

        if (governor.heldGain[b] < 1.0)
            anyHeld = true;

        // Slow correction of what the overlap estimate misses, measured on the output side.
        if (governor.heldGain[b] < 0.99 && governor.midEnergy[b] > 1e-12 && governor.postEnergy[b] > 1e-12)
            governor.trimLog[b] = std::clamp (governor.trimLog[b]
                    + governor.trimCoeff * std::log (std::clamp (std::sqrt (governor.midEnergy[b] / governor.postEnergy[b]), 0.5, 2.0)),
                trimLogFloor, trimLogCeiling);
        else
            governor.trimLog[b] = governor.trimLog[b] - governor.trimLog[b] * governor.trimCoeff;

        bandTarget[b] = std::min (std::exp (governor.trimLog[b]) * governor.heldGain[b], 1.0);
    }

    if (! anyHeld)
    {
        for (int b = 0; b < numBands; ++b)
            targets[b] = 1.0;
        return;
    }

    // Neighbouring bands leak into each other's meter band; three Jacobi passes
    // scale each band so its overlap-averaged gain meets its target.
    double g[numBands];
    for (int b = 0; b < numBands; ++b)
        g[b] = bandTarget[b];

    for (int pass = 0; pass < 3; ++pass)
    {
        // g'M g evaluated as g . (M g), both sums in ascending index; since M is
        // symmetric, (g'M) g gives the same value bit for bit. The ten bands run
        // side by side, each in its own order.
        double form[numBands] {};
        for (int j = 0; j < numBands; ++j)
        {
            double row[numBands] {};
            for (int k = 0; k < numBands; ++k)
            {
                const double gk = g[k];
                for (int b = 0; b < numBands; ++b)
                    row[b] += tuning.overlapByBand[j][k][b] * gk;
            }
            const double gj = g[j];
            for (int b = 0; b < numBands; ++b)
                form[b] += gj * row[b];
        }

        double next[numBands];
        for (int b = 0; b < numBands; ++b)
            next[b] = std::clamp (g[b] * bandTarget[b] / std::sqrt (std::max (form[b], 1e-12)), 0.0, 1.0);
        for (int b = 0; b < numBands; ++b)
            g[b] = next[b];
    }

    for (int b = 0; b < numBands; ++b)
        targets[b] = g[b];
}

template void ImageEngine::runStretches<ORVANE_SIMD_PATH> (float*, float*, int, bool) noexcept;
template void ImageEngine::governorStepOn<ORVANE_SIMD_PATH> (double*) noexcept;

} // namespace kr::stereo
