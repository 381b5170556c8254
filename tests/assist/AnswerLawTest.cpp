/*
 * Checks answerLaw, which turns per-band mid and side energies, the margin choice, MONO BELOW and
 * three regional trims into one ASSIST width. Inputs are built on the fixed ten-band grid, mostly
 * with widthBand, so each band's own width is known in advance. The table test compares the
 * rounded answer and, through expectPreRounding, the value before rounding. Further tests cover
 * the band-to-region map, zero side energy, a NaN trim and the margin index.
 */
#include "assist/AssistEngine.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using kr::AnswerInputs;
using kr::answerLaw;

// The margin choice is a parameter index; marginFor truncates it, so 1.9 still counts as MODERATE.
constexpr float mild = 0.0f, moderate = 1.0f, aggressive = 2.0f;
// 20 Hz, the MONO BELOW value the table treats as off.
constexpr double off = 20.0;

// The fixed grid, 31.25 Hz to 16 kHz.
std::array<double, 10> standardCentres()
{
    std::array<double, 10> f {};
    // Octave steps from 31.25 Hz: band 3 sits at 250 Hz and band 9 at 31.25 · 512 = 16000 Hz.
    for (int i = 0; i < 10; ++i)
        f[i] = 31.25 * std::pow (2.0, i);
    return f;
}

struct Band
{
    int index;
    double mid, side;
};

// Only the listed bands get energies; every trim stays as AnswerInputs leaves it.
AnswerInputs inputs (std::vector<Band> bands, float margin, double monoBelow = off)
{
    AnswerInputs in;
    in.centres = standardCentres();
    in.monoBelowHz = monoBelow;
    in.marginChoice = margin;
    for (const auto& b : bands)
    {
        in.midEnergy[b.index] = b.mid;
        in.sideEnergy[b.index] = b.side;
    }
    return in;
}

// At AGGRESSIVE (m = 0) a band's base width is 100 sqrt(A/B): side 1 and mid
// (w/100)^2 give exactly w.
Band widthBand (int index, double w) { return { index, (w / 100.0) * (w / 100.0), 1.0 }; }

float answer (const AnswerInputs& in)
{
    // Every case goes through here, so a case that ends in another status fails even when its
    // width matches; the cases answering 200 must be answered too.
    const auto r = answerLaw (in);
    EXPECT_EQ (r.status, kr::AssistEngine::answered);
    return r.width;
}

// The answer is a whole number; shifting every region's trim equally moves the
// unrounded answer by the same amount, so two shifts that put it just below
// and just above X.5 pin the unrounded value to within 0.005.
void expectPreRounding (AnswerInputs in, double expected, const std::string& what)
{
    const double whole = std::floor (expected);
    for (double side : { -0.005, 0.005 })
    {
        // For 73.38 the shifts are -0.115 and -0.125. A trim lowers the answer by its own amount,
        // so an exact 73.38 becomes 73.495, which rounds to 73, and 73.505, which rounds to 74. An
        // unrounded value 0.005 or more away fails one of the two.
        const double shift = expected - (whole + 0.5 + side);
        in.trimLow = in.trimMid = in.trimHigh = shift;
        EXPECT_EQ (answer (in), side < 0 ? whole : whole + 1)
            << what << ": unrounded answer not within 0.005 of " << expected;
    }
}

struct LawCase
{
    const char* name;
    AnswerInputs in;
    float expected;
    double preRounding; // < 0: not checked
};

TEST (AnswerLaw, TableOfCases)
{
    // Equal mid and side give a base width of 100 in each of bands 3 to 5, so the margins alone
    // set the three answers 73, 86 and 100.
    const std::vector<Band> threeEqual { { 3, 1, 1 }, { 4, 1, 1 }, { 5, 1, 1 } };
    // Bands 5 and 6 sit far above MONO BELOW (250 Hz), band 4 (500 Hz) at x = 2.
    const std::vector<Band> halfCentre { { 4, 1, 1 }, { 5, 1, 1 }, { 6, 1, 1 } };
    const std::vector<Band> scrambled { widthBand (3, 80), widthBand (4, 50), widthBand (5, 90),
        widthBand (6, 70), widthBand (7, 60) };
    // Bands 0 and 1 would be the two most critical if they counted.
    const std::vector<Band> monoBelow120 { { 0, 1e-4, 1 }, { 1, 1e-4, 1 }, { 2, 1, 1 },
        widthBand (3, 50), widthBand (4, 60),
        { 5, 4, 1 }, { 6, 4, 1 }, { 7, 4, 1 }, { 8, 4, 1 }, { 9, 4, 1 } };
    const std::vector<Band> around125 { { 2, 1, 1 }, { 3, 1, 1 }, { 4, 1, 1 } };
    const std::vector<Band> lowThree { { 0, 1, 1 }, { 1, 1, 1 }, { 2, 1, 1 } };

    auto trimmed = [] (AnswerInputs in, double low, double mid, double high)
    {
        in.trimLow = low, in.trimMid = mid, in.trimHigh = high;
        return in;
    };

    // Fewer than three candidates, as when bands lack side energy, answer 200. In the -70 dB pair,
    // band 6 carries about 1.0e-7 of energy against about 7.25 elsewhere, a ratio near 1.4e-8,
    // below 1e-7. With ten times that energy the ratio is about 1.4e-7, so its width of 10 joins
    // the candidates and 100 becomes the third smallest.
    const std::vector<LawCase> cases {
        { "equal energies, MILD", inputs (threeEqual, mild), 73, 73.38 },
        { "equal energies, MODERATE", inputs (threeEqual, moderate), 86, 85.97 },
        { "equal energies, AGGRESSIVE", inputs (threeEqual, aggressive), 100, 100.0 },
        { "margin index truncated: 1.9 is MODERATE", inputs (threeEqual, 1.9f), 86, -1 },
        { "MONO BELOW at half the centre: k = 16/17", inputs (halfCentre, mild, 250.0), 76, 73.38 * 1.0308 },
        { "third smallest decides", inputs (scrambled, aggressive), 70, -1 },
        { "two candidates only", inputs ({ widthBand (3, 50), widthBand (4, 60), { 5, 1, 0 }, { 6, 1, 0 } }, aggressive), 200, -1 },
        { "mono recording: no side anywhere", inputs ({ { 0, 1, 0 }, { 3, 2, 0 }, { 5, 1, 0 }, { 8, 1, 0 } }, mild), 200, -1 },
        { "nothing captured", inputs ({}, mild), 200, -1 },
        { "band under -70 dB of the total ignored",
            inputs ({ widthBand (3, 100), widthBand (4, 100), widthBand (5, 150), { 6, 1e-9, 1e-7 } }, aggressive), 150, -1 },
        { "band just over -70 dB of the total counts",
            inputs ({ widthBand (3, 100), widthBand (4, 100), widthBand (5, 150), { 6, 1e-8, 1e-6 } }, aggressive), 100, -1 },
        { "+20 trim lowers its region by 20", trimmed (inputs ({ widthBand (3, 50), widthBand (4, 60), widthBand (5, 70) }, aggressive), 0, 20, 0), 50, -1 },
        { "+20 trim on another region changes nothing", trimmed (inputs ({ widthBand (3, 50), widthBand (4, 60), widthBand (5, 70) }, aggressive), 20, 0, 20), 70, -1 },
        { "negative candidates stay in the sort", trimmed (inputs ({ widthBand (7, 10), widthBand (8, 20), widthBand (9, 60) }, aggressive), 0, 0, 40), 20, -1 },
        { "third smallest below 0 clamps to 0", trimmed (inputs ({ widthBand (7, 10), widthBand (8, 20), widthBand (9, 30) }, aggressive), 0, 0, 50), 0, -1 },
        { "above 200 clamps to 200", inputs ({ widthBand (3, 300), widthBand (4, 300), widthBand (5, 300) }, aggressive), 200, -1 },
        { "half rounds away from zero (100.5)", trimmed (inputs (threeEqual, aggressive), 0, -0.5, 0), 101, -1 },
        { "half rounds away from zero (98.5)", trimmed (inputs (threeEqual, aggressive), 0, 1.5, 0), 99, -1 },
        { "MONO BELOW 20 is off", inputs (lowThree, aggressive, 20.0), 100, -1 },
        { "MONO BELOW exactly 20.5 is off", inputs (lowThree, aggressive, 20.5), 100, -1 },
        { "MONO BELOW 20.6 weights band 0", inputs (lowThree, aggressive, 20.6), 109, 109.03 },
        { "band centred exactly at MONO BELOW is no candidate", inputs (around125, aggressive, 125.0), 200, -1 },
        { "band just above MONO BELOW weighted by k near 1/2", inputs (around125, aggressive, 124.9), 141, 141.31 },
        { "MONO BELOW 120: bands 0, 1 out, band 2 k = 0.54", inputs (monoBelow120, aggressive, 120.0), 136, 135.99 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (answer (c.in), c.expected) << c.name;
        if (c.preRounding >= 0)
            expectPreRounding (c.in, c.preRounding, c.name);
    }
}

// Each band belongs to exactly one trim region: LOW 0-2, MID 3-6, HIGH 7-9.
TEST (AnswerLaw, RegionOfEveryBand)
{
    const char expectedRegion[10] = { 'L', 'L', 'L', 'M', 'M', 'M', 'M', 'H', 'H', 'H' };
    for (int band = 0; band < 10; ++band)
    {
        for (char region : { 'L', 'M', 'H' })
        {
            // Band under test at 100, two fillers at 50: the answer is the
            // band under test, raised by 30 when its region's trim is -30.
            auto in = inputs ({ widthBand (band, 100), widthBand ((band + 1) % 10, 50), widthBand ((band + 2) % 10, 50) },
                aggressive);
            (region == 'L' ? in.trimLow : region == 'M' ? in.trimMid
                                                        : in.trimHigh) = -30;
            EXPECT_EQ (answer (in), expectedRegion[band] == region ? 130 : 100)
                << "band " << band << ", trim of region " << region;
        }
    }
}

// Bands without side energy must be skipped before the base width divides by it.
TEST (AnswerLaw, ZeroSideRaisesNoFloatingPointException)
{
    // Flags are cleared first, so only the two answerLaw calls below can raise the ones tested.
    std::feclearexcept (FE_ALL_EXCEPT);
    // All three bands lack side energy, so there are no candidates and the answer is 200.
    const auto monoResult = answerLaw (inputs ({ { 0, 1, 0 }, { 4, 1, 0 }, { 9, 1, 0 } }, mild));
    const auto mixed = answerLaw (inputs ({ { 0, 1, 0 }, { 2, 1, 0 }, widthBand (3, 50), widthBand (4, 60), widthBand (5, 70) },
        aggressive, 100.0));
    EXPECT_FALSE (std::fetestexcept (FE_DIVBYZERO | FE_INVALID));
    EXPECT_EQ (monoResult.width, 200.0f);
    EXPECT_TRUE (std::isfinite (mixed.width));
}

TEST (AnswerLaw, NanTrimYieldsNoCandidateInsteadOfBreakingTheSort)
{
    auto in = inputs ({ widthBand (3, 50), widthBand (4, 60), widthBand (5, 70), widthBand (8, 40) }, aggressive);
    in.trimHigh = std::numeric_limits<double>::quiet_NaN();
    // Band 8 lies in HIGH, so the NaN trim removes it: the others give 50, 60 and 70, third
    // smallest 70, where band 8 at 40 would have made it 60.
    EXPECT_EQ (answer (in), 70);
}

TEST (MarginFor, TruncatedIndexPicksMargin)
{
    struct Case
    {
        float value;
        double margin;
    };
    // Truncation maps 0 to 0.30, 1 to 0.15 and 2 or more to 0.00; negative values and NaN fall to
    // 0.30.
    const Case cases[] = { { -3.0f, 0.30 }, { -0.5f, 0.30 }, { 0.0f, 0.30 }, { 0.99f, 0.30 },
        { 1.0f, 0.15 }, { 1.99f, 0.15 }, { 2.0f, 0.00 }, { 2.5f, 0.00 },
        { 7.0f, 0.00 }, { std::numeric_limits<float>::quiet_NaN(), 0.30 } };
    for (const auto& c : cases)
        EXPECT_EQ (kr::marginFor (c.value), c.margin) << "value " << c.value;
}

} // namespace
