/*
 * Turns an AnalysisReport into three outputs: a fixed-width text table, a JSON object and an SVG
 * bar chart of per-band correlation. Each writer only reads the report and builds its output in
 * one pass over the header fields, the numBands bands and the assist proposals. writeJsonReport
 * serialises the tree from jsonReport, so the two share one field layout. The chart places
 * correlation on a vertical axis set by floorY, upScale and downScale, which both the bars and the
 * before-processing ticks (yOf) use, so a change to one must be matched in the other.
 */
#include "cli/ReportWriters.h"
#include "engine/BandLayout.h"
#include "cli/BatchReport.h"
#include "cli/ParameterAssignment.h"
#include "plugin/ParameterIds.h"

#include "assist/AssistEngine.h"

#include <cmath>

namespace orvane::cli
{
namespace
{
juce::String signedText (double value, int decimals, const juce::String& minus = "-")
{
    const auto magnitude = juce::String (std::abs (value), decimals);
    // A value that rounds to zero carries no sign worth showing as minus.
    return (value < 0 && magnitude.getDoubleValue() > 0.0 ? minus : juce::String ("+")) + magnitude;
}

// Rounds half away from zero at a decimal place, so JSON values carry no float noise: 1.23456 at 2
// decimals scales to 123.456, rounds to 123 and returns 1.23.
double rounded (double value, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}
} // namespace

//==============================================================================
juce::String writeTextReport (const AnalysisReport& r)
{
    juce::String t;
    t << "Orvane analysis of " << r.file << "\n";
    t << "  " << formatNumber (r.sampleRate) << " Hz, " << r.numChannels << " channels, "
      << juce::String ((double) r.lengthInSamples / r.sampleRate, 2) << " s, blocks of " << r.blockSize
      << (r.bpm ? ", " + formatNumber (*r.bpm) + " bpm" : juce::String()) << "\n";

    // Lists every setting as id=value except assistRun, in the order the report's settings hold
    // them.
    juce::StringArray settings;
    for (const auto& [id, value] : r.settings)
        if (id != orvane::ids::assistRun)
            settings.add (id + "=" + value);
    t << "  settings: " << settings.joinIntoString (" ") << "\n\n";

    // The header's column edges match the paddedLeft widths below (6, 11, 7, 9, 9, 13, 9, 10), so
    // a new column needs both changed together.
    t << "  band  centre Hz  label   mid dB  side dB  side out dB  corr in  corr out  held\n";
    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = r.bands[(size_t) b];
        t << juce::String (b).paddedLeft (' ', 6)
          << juce::String (band.centre, 2).paddedLeft (' ', 11)
          << bandLabel (band.centre).paddedLeft (' ', 7)
          << juce::String (band.midDb, 1).paddedLeft (' ', 9)
          << juce::String (band.sideDb, 1).paddedLeft (' ', 9)
          << juce::String (band.sideOutDb, 1).paddedLeft (' ', 13)
          << signedText (band.corrIn, 2).paddedLeft (' ', 9)
          << signedText (band.corrOut, 2).paddedLeft (' ', 10)
          << (band.held ? "  HELD x" + juce::String (band.heldGain, 2) : juce::String())
          << (b == r.worstBand ? "  <- worst" : "") << "\n";
    }

    // worstBand is used directly as an index here and in the loop above, so it must lie in 0 to
    // numBands - 1.
    const auto& worst = r.bands[(size_t) r.worstBand];
    t << "\n";
    t << "  worst band    " << r.worstBand << " (" << bandLabel (worst.centre) << "), correlation "
      << signedText (worst.corrOut, 2) << " after processing\n";
    t << "  correlation   " << signedText (r.correlation, 2) << "\n";
    t << "  mono loss     " << juce::String (r.monoLossDb, 1) << " dB\n";
    // The given share is rounded to a whole percent for display, while the JSON keeps two
    // decimals.
    t << "  given         " << juce::roundToInt (r.given) << " % of WIDTH " << formatNumber (r.widthAsked) << " %\n\n";

    t << "  loudness      " << levelText (r.loudness.integratedLufs) << " LUFS integrated, " << juce::String (r.loudness.rangeLu, 1) << " LU range\n";
    t << "  peaks         " << levelText (r.loudness.samplePeakDbfs) << " dBFS sample, " << levelText (r.loudness.truePeakDbtp) << " dBTP true\n\n";

    t << "  ASSIST        capture " << juce::String (r.captureSeconds, 1) << " s, "
      << juce::String (r.capturedSeconds, 1) << " s captured";
    // The full-scale note is taken from the first proposal alone, so assist must hold at least one
    // entry.
    if (r.assist[0].fullScale)
        t << "; the input reached full scale (answer kept)";
    t << "\n";
    for (const auto& proposal : r.assist)
    {
        t << "    " << proposal.margin.paddedRight (' ', 12);
        // Only an answered proposal shows a width; any other status prints its text from
        // statusText instead.
        if (proposal.status == kr::AssistEngine::answered)
            t << juce::String (proposal.width).paddedLeft (' ', 4) << " %\n";
        else
            t << "no answer (" << statusText (proposal.status) << ")\n";
    }
    return t;
}

//==============================================================================
juce::String writeJsonReport (const AnalysisReport& r)
{
    // Serialises jsonReport's tree with at most four decimal places and ends the output with a
    // newline.
    return juce::JSON::toString (jsonReport (r), juce::JSON::FormatOptions {}.withMaxDecimalPlaces (4)) + "\n";
}

// Builds the tree from heap DynamicObjects released into juce::var, which reference-counts them;
// releasing the unique_ptr hands ownership over without a double delete.
juce::var jsonReport (const AnalysisReport& r)
{
    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("file", r.file);
    root->setProperty ("sampleRate", r.sampleRate);
    root->setProperty ("channels", r.numChannels);
    root->setProperty ("lengthInSamples", r.lengthInSamples);
    root->setProperty ("seconds", rounded ((double) r.lengthInSamples / r.sampleRate, 4));
    root->setProperty ("blockSize", r.blockSize);
    root->setProperty ("bpm", r.bpm ? juce::var (*r.bpm) : juce::var());

    auto settings = std::make_unique<juce::DynamicObject>();
    // A value of only digits, points and minus signs becomes a number, but an empty value stays
    // text, and pitch always stays text even when it looks numeric.
    for (const auto& [id, value] : r.settings)
    {
        // Numbers as numbers, switches as booleans, choices as their text.
        if (value == "on" || value == "off")
            settings->setProperty (id, value == "on");
        else if (value.containsOnly ("-.0123456789") && value.isNotEmpty() && id != "pitch")
            settings->setProperty (id, value.getDoubleValue());
        else
            settings->setProperty (id, value);
    }
    // release() passes the object to the var stored on root; after this, settings must not be
    // used.
    root->setProperty ("settings", settings.release());

    juce::Array<juce::var> bands;
    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = r.bands[(size_t) b];
        auto o = std::make_unique<juce::DynamicObject>();
        o->setProperty ("index", b);
        o->setProperty ("centre", rounded (band.centre, 3));
        o->setProperty ("label", bandLabel (band.centre));
        o->setProperty ("midDb", rounded (band.midDb, 2));
        o->setProperty ("sideDb", rounded (band.sideDb, 2));
        o->setProperty ("sideOutDb", rounded (band.sideOutDb, 2));
        o->setProperty ("corrIn", rounded (band.corrIn, 4));
        o->setProperty ("corrOut", rounded (band.corrOut, 4));
        o->setProperty ("held", band.held);
        o->setProperty ("heldGain", rounded (band.heldGain, 4));
        bands.add (juce::var (o.release()));
    }
    root->setProperty ("bands", bands);
    root->setProperty ("worstBand", r.worstBand);
    root->setProperty ("correlation", rounded (r.correlation, 4));
    root->setProperty ("monoLossDb", rounded (r.monoLossDb, 2));
    root->setProperty ("width", r.widthAsked);
    root->setProperty ("given", rounded (r.given, 2));

    auto capture = std::make_unique<juce::DynamicObject>();
    capture->setProperty ("seconds", rounded (r.captureSeconds, 3));
    capture->setProperty ("capturedSeconds", rounded (r.capturedSeconds, 3));
    root->setProperty ("assistCapture", capture.release());

    auto assist = std::make_unique<juce::DynamicObject>();
    for (const auto& proposal : r.assist)
    {
        auto o = std::make_unique<juce::DynamicObject>();
        o->setProperty ("status", statusName (proposal.status));
        o->setProperty ("width", proposal.width);
        o->setProperty ("fullScale", proposal.fullScale);
        // Proposals are keyed by their margin text, so two proposals with the same margin leave
        // only the later one in the output.
        assist->setProperty (proposal.margin, o.release());
    }
    root->setProperty ("assist", assist.release());
    root->setProperty ("loudness", loudnessJson (r.loudness));
    return juce::var (root.release());
}

//==============================================================================
namespace
{
// The page's accent palette.
const juce::String pk1 = "#F4C0D1", pk2 = "#ED93B1", pk5 = "#D4537E", mute = "#8a8a8a";
// Plot coordinates inside the translated group: a correlation of +1 sits at 102 - 88 = 14 and -1
// at 102 + 40 = 142, so negative values get less height than positive ones.
constexpr double floorY = 102, upScale = 88, downScale = 40; // +1 and -1 from the floor
constexpr double displayWidth = 624, barsWidth = 560;

// Returns the new element so that callers can add attributes such as rx or fill-opacity.
juce::XmlElement* addRect (juce::XmlElement& parent, double x, double y, double w, double h, const juce::String& fill)
{
    auto* e = parent.createNewChildElement ("rect");
    e->setAttribute ("x", formatNumber (x, 2));
    e->setAttribute ("y", formatNumber (y, 2));
    e->setAttribute ("width", formatNumber (w, 2));
    e->setAttribute ("height", formatNumber (h, 2));
    e->setAttribute ("fill", fill);
    return e;
}

juce::XmlElement* addText (juce::XmlElement& parent, double x, double baseline, const juce::String& text,
    double size, const juce::String& fill, const juce::String& anchor = "middle")
{
    auto* e = parent.createNewChildElement ("text");
    e->setAttribute ("x", formatNumber (x, 2));
    e->setAttribute ("y", formatNumber (baseline, 2));
    e->setAttribute ("font-size", formatNumber (size, 2));
    e->setAttribute ("fill", fill);
    e->setAttribute ("text-anchor", anchor);
    e->addTextElement (text);
    return e;
}

double yOf (double c) { return c >= 0 ? floorY - upScale * c : floorY - downScale * c; }
} // namespace

juce::String writeSvgPlot (const AnalysisReport& r)
{
    constexpr double margin = 20, top = 44;
    // With a margin of 20 this gives a 664 by 240 canvas: the plot's 166 rows below the 44 of
    // title space, then 30 for the legend.
    const double width = displayWidth + 2 * margin, height = top + 166 + 30;

    juce::XmlElement svg ("svg");
    svg.setAttribute ("xmlns", "http://www.w3.org/2000/svg");
    svg.setAttribute ("width", formatNumber (width));
    svg.setAttribute ("height", formatNumber (height));
    svg.setAttribute ("viewBox", "0 0 " + formatNumber (width) + " " + formatNumber (height));
    svg.setAttribute ("font-family", "Hanken Grotesk, Helvetica, Arial, sans-serif");
    svg.setAttribute ("font-weight", "600");

    svg.createNewChildElement ("title")->addTextElement ("Correlation per octave: " + r.file);
    addRect (svg, 0, 0, width, height, "#2d2d2d");
    addText (svg, margin, 22, "CORRELATION PER OCTAVE", 10, "#6b6b6b", "start")->setAttribute ("letter-spacing", "2");
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    addText (svg, width - margin, 22,
        r.file + dot + "WIDTH " + formatNumber (r.widthAsked) + " %" + dot + "given " + juce::String (juce::roundToInt (r.given)) + " %",
        10, mute, "end");

    // Everything added to g is in plot coordinates, offset by the margin and the title space.
    auto& g = *svg.createNewChildElement ("g");
    g.setAttribute ("transform", "translate(" + formatNumber (margin) + "," + formatNumber (top) + ")");

    // MONO BELOW shade: ends where MONO BELOW falls on the octave axis.
    if (kr::stereo::layout::monoBelowIsOn (r.monoBelow) && r.bands[0].centre > 0)
    {
        // Bars step 56 apart and band 0's centre sits at 4 + 22 = 26, so one octave above band 0
        // is 56 further on: a MONO BELOW twice band 0's centre gives log2 (2) = 1 and ends the
        // shade at 82, the centre of band 1.
        const double shade = juce::jlimit (0.0, 556.0, 26 + std::log2 (r.monoBelow / r.bands[0].centre) * 56);
        addRect (g, 0, 14, shade, 128, "#333333");
        auto* edge = g.createNewChildElement ("line");
        edge->setAttribute ("x1", formatNumber (shade, 2));
        edge->setAttribute ("x2", formatNumber (shade, 2));
        edge->setAttribute ("y1", "14");
        edge->setAttribute ("y2", "142");
        edge->setAttribute ("stroke", pk2);
        edge->setAttribute ("stroke-opacity", "0.35");
        edge->setAttribute ("stroke-dasharray", "3 3");
    }

    // Guide lines at the +1 and -1 rows (14 and 141), matching the positions yOf gives.
    addRect (g, 0, 14, barsWidth, 1, "#262626");
    addRect (g, 0, 141, barsWidth, 1, "#262626");
    addRect (g, 0, 99, displayWidth, 6, "#534147"); // the floor's glow: 20 % of the pink over the background
    addRect (g, 0, 101, displayWidth, 2, pk2);
    addText (g, displayWidth, 16, "+1", 8, "#6b6b6b", "end");
    addText (g, displayWidth, 93, "SAFE FLOOR", 8, pk2, "end")->setAttribute ("letter-spacing", "1");
    addText (g, displayWidth, 144, juce::String::fromUTF8 ("\xe2\x88\x92"
                                                           "1"),
        8, "#6b6b6b", "end");

    const auto minus = juce::String::fromUTF8 ("\xe2\x88\x92");
    for (int i = 0; i < numBands; ++i)
    {
        const auto& band = r.bands[(size_t) i];
        // Values outside -1 to 1 are clamped so that no bar leaves the plot.
        const double c = juce::jlimit (-1.0, 1.0, band.corrOut);
        // Each column is 56 wide, with a 44-wide bar starting 4 in; centre is the bar's middle,
        // where its labels are anchored.
        const double x = 4 + 56 * i, centre = x + 22;
        // A bar is at least 3 high so a correlation near zero still shows: c = 0.5 gives h = 44
        // and a top at 58, while c = -0.5 gives h = 20 hanging from the floor at 102.
        const double h = c >= 0 ? std::max (3.0, upScale * c) : std::max (3.0, -downScale * c);
        const double barTop = c >= 0 ? floorY - h : floorY;

        // Any correlation up to 0.05 counts as at the floor and takes the floor colours, whether
        // or not the band is held.
        const bool atFloor = c <= 0.05;
        const auto barFill = atFloor ? pk1 : (band.held ? pk5 : juce::String ("#993556"));
        const auto edgeFill = atFloor ? pk1 : (band.held ? pk2 : pk5);

        auto& column = *g.createNewChildElement ("g");
        column.setAttribute ("id", "band" + juce::String (i));
        auto* barRect = addRect (column, x, barTop, 44, h, barFill);
        barRect->setAttribute ("rx", "2");
        if (! atFloor && ! band.held)
            barRect->setAttribute ("fill-opacity", "0.62");
        // The top edge, or the bottom edge of a bar hanging under the floor.
        addRect (column, x, c >= 0 ? barTop : barTop + h - 1, 44, 1, edgeFill);

        // The unprocessed band, for comparison: a dashed tick at its correlation.
        auto* before = column.createNewChildElement ("line");
        // Clamped like the bar, so the tick stays inside the axis even for an out-of-range input.
        const double yIn = yOf (juce::jlimit (-1.0, 1.0, band.corrIn));
        before->setAttribute ("x1", formatNumber (x - 2, 2));
        before->setAttribute ("x2", formatNumber (x + 46, 2));
        before->setAttribute ("y1", formatNumber (yIn, 2));
        before->setAttribute ("y2", formatNumber (yIn, 2));
        before->setAttribute ("stroke", "#c5c5c5");
        before->setAttribute ("stroke-width", "1");
        before->setAttribute ("stroke-dasharray", "2 2");

        const auto labelColour = atFloor ? pk1 : (band.held ? pk2 : juce::String ("#c5c5c5"));
        // The baseline sits 5 above the bar's top, or above the floor for a bar hanging below it:
        // c = 0.5 puts it at 58 - 5 = 53.
        addText (column, centre, std::min (barTop, floorY) - 13 + 8, signedText (c, 2, minus), 8.5, labelColour);

        if (band.held)
        {
            auto* tri = column.createNewChildElement ("polygon");
            // A small downward triangle just under the floor line, with the HELD label below it,
            // marks a band whose gain is held.
            tri->setAttribute ("points", formatNumber (centre - 4) + ",108 " + formatNumber (centre + 4) + ",108 " + formatNumber (centre) + ",113");
            tri->setAttribute ("fill", pk2);
            addText (column, centre, 122, "HELD", 7.5, pk2)->setAttribute ("letter-spacing", "1");
        }

        addText (column, centre, 160, bandLabel (band.centre), 9, mute);
    }

    // Legend.
    auto* legendLine = svg.createNewChildElement ("line");
    // The legend row lies below the plot area, in canvas coordinates rather than the group's,
    // since it is added to svg directly.
    const double ly = top + 166 + 12;
    legendLine->setAttribute ("x1", formatNumber (margin));
    legendLine->setAttribute ("x2", formatNumber (margin + 18));
    legendLine->setAttribute ("y1", formatNumber (ly - 3));
    legendLine->setAttribute ("y2", formatNumber (ly - 3));
    legendLine->setAttribute ("stroke", "#c5c5c5");
    legendLine->setAttribute ("stroke-dasharray", "2 2");
    addText (svg, margin + 24, ly, "before processing", 9, mute, "start");
    addRect (svg, margin + 130, ly - 8, 10, 8, "#993556")->setAttribute ("fill-opacity", "0.62");
    addText (svg, margin + 146, ly, "after processing", 9, mute, "start");

    // Declares UTF-8 in the XML header so that the non-ASCII text in the labels is read correctly.
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    return svg.toString (format);
}
} // namespace orvane::cli
