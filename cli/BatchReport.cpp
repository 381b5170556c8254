/*
 * Formats the results of batch renders and analyses as text tables, JSON and CSV, and a single
 * render as a short block. Each writer walks items, outcomes and results together by index, so the
 * three vectors must match in length and order; an item's results are read only when its outcome
 * is done. The helpers keep widths, rounding and quoting consistent across formats: numbers are
 * rounded to two decimals, and a level that is not finite becomes "-inf" in text, null in JSON and
 * an empty CSV field. countsLine and wasInterrupted both treat interrupted and not-started items
 * as a stopped batch.
 */
#include "cli/BatchReport.h"
#include "cli/ReportWriters.h"

#include <cmath>

namespace orvane::cli
{
namespace
{
double rounded (double value, int decimals)
{
    // For example rounded (-14.237, 2): scale 100, std::round (-1423.7) is -1424, giving -14.24;
    // halves round away from zero.
    const double scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}

juce::String jsonText (const juce::var& root)
{
    // At most four decimal places in any number, and a trailing newline so the output ends its
    // last line.
    return juce::JSON::toString (root, juce::JSON::FormatOptions {}.withMaxDecimalPlaces (4)) + "\n";
}

juce::String csvField (const juce::String& text)
{
    // Only a field holding a comma, quote, CR or LF is quoted, with inner quotes doubled: a"b
    // becomes "a""b".
    if (! text.containsAnyOf (",\"\n\r"))
        return text;
    return "\"" + text.replace ("\"", "\"\"") + "\"";
}

// A non-finite value gives an empty field; -23.456 rounds to -23.46 and prints with exactly two
// decimals.
juce::String csvNumber (double value) { return std::isfinite (value) ? juce::String (rounded (value, 2), 2) : juce::String(); }

juce::String csvRow (const juce::StringArray& fields)
{
    juce::StringArray quoted;
    for (const auto& f : fields)
        quoted.add (csvField (f));
    return quoted.joinIntoString (",") + "\n";
}

void addLoudnessCsv (juce::StringArray& row, const LoudnessFigures* f)
{
    // All four columns are always added, empty when there are no figures, so a failed item's row
    // keeps the header's column count.
    for (const double v : { f ? f->integratedLufs : LoudnessFigures::none, f ? f->rangeLu : LoudnessFigures::none,
             f ? f->samplePeakDbfs : LoudnessFigures::none, f ? f->truePeakDbtp : LoudnessFigures::none })
        row.add (csvNumber (v));
}

// The four figures as table cells: LUFS, LU, dBFS, dBTP.
juce::String loudnessCells (const LoudnessFigures& f)
{
    // Widths 8, 7, 7 and 7 match the 29-character header cells; the range is printed plainly, with
    // no sign and never as "-inf".
    return levelText (f.integratedLufs).paddedLeft (' ', 8) + juce::String (f.rangeLu, 1).paddedLeft (' ', 7)
        + levelText (f.samplePeakDbfs).paddedLeft (' ', 7) + levelText (f.truePeakDbtp).paddedLeft (' ', 7);
}

int nameWidth (const std::vector<BatchItem>& items)
{
    // At least as wide as the "file" header, plus two spaces before the status column.
    int width = 4;
    for (const auto& item : items)
        width = juce::jmax (width, item.name.length());
    return width + 2;
}

// The last line: how many of each outcome, and whether the batch was stopped.
juce::String countsLine (const std::vector<Outcome>& outcomes)
{
    // Indexed by the status value, which relies on the four enumerators being 0 to 3.
    int counts[4] {};
    for (const auto& o : outcomes)
        ++counts[o.status];
    juce::StringArray parts;
    parts.add (juce::String (counts[Outcome::done]) + " ok");
    if (counts[Outcome::failed] > 0)
        parts.add (juce::String (counts[Outcome::failed]) + " failed");
    if (counts[Outcome::interrupted] > 0)
        parts.add (juce::String (counts[Outcome::interrupted]) + " interrupted");
    if (counts[Outcome::notStarted] > 0)
        parts.add (juce::String (counts[Outcome::notStarted]) + " not started");
    const bool stopped = counts[Outcome::interrupted] + counts[Outcome::notStarted] > 0;
    // For example two done and one not started give "3 files: 2 ok, 1 not started; the batch was
    // interrupted"; the "ok" count is shown even at zero.
    return juce::String (outcomes.size()) + (outcomes.size() == 1 ? " file: " : " files: ") + parts.joinIntoString (", ")
        + (stopped ? "; the batch was interrupted\n" : "\n");
}

bool wasInterrupted (const std::vector<Outcome>& outcomes)
{
    for (const auto& o : outcomes)
        if (o.status == Outcome::interrupted || o.status == Outcome::notStarted)
            return true;
    return false;
}

juce::String rowStart (const BatchItem& item, const Outcome& outcome, int width)
{
    // The status column is 12 wide, which the header rows also use.
    return "  " + item.name.paddedRight (' ', width) + outcomeName (outcome.status).paddedRight (' ', 12);
}
} // namespace

juce::String levelText (double db, int decimals)
{
    // Either infinity and NaN all print as "-inf".
    if (! std::isfinite (db))
        return "-inf";
    const auto magnitude = juce::String (std::abs (db), decimals);
    // A magnitude that rounds to zero, such as -0.04 at one decimal giving "0.0", is shown without
    // a sign, so "-0.0" never appears; -6 gives "-6.0" and 2.5 gives "+2.5".
    if (! (magnitude.getDoubleValue() > 0.0))
        return magnitude;
    return (db < 0 ? "-" : "+") + magnitude;
}

juce::var loudnessJson (const LoudnessFigures& f)
{
    auto level = [] (double v)
    { return std::isfinite (v) ? juce::var (rounded (v, 2)) : juce::var(); };
    auto o = std::make_unique<juce::DynamicObject>();
    o->setProperty ("integratedLufs", level (f.integratedLufs));
    // The range is rounded without a finiteness check; only the three levels can become null.
    o->setProperty ("rangeLu", rounded (f.rangeLu, 2));
    o->setProperty ("samplePeakDbfs", level (f.samplePeakDbfs));
    o->setProperty ("truePeakDbtp", level (f.truePeakDbtp));
    return juce::var (o.release());
}

bool exceedsCeiling (const LoudnessFigures& f, std::optional<double> ceiling)
{
    // A non-finite true peak never counts as over the ceiling.
    return ceiling.has_value() && std::isfinite (f.truePeakDbtp) && f.truePeakDbtp > *ceiling;
}

int batchExitCode (const std::vector<Outcome>& outcomes)
{
    // Any status other than done gives 1, whatever exit code a failure carried; an empty batch
    // gives 0.
    for (const auto& o : outcomes)
        if (o.status != Outcome::done)
            return 1;
    return 0;
}

//==============================================================================
juce::String writeRenderBlock (const BatchItem& item, const RenderResult& r, std::optional<double> ceiling)
{
    // These cells carry their units, so their widths differ from the summary table's.
    auto line = [] (const char* label, const LoudnessFigures& f)
    {
        return "  " + juce::String (label).paddedRight (' ', 8) + (levelText (f.integratedLufs) + " LUFS").paddedLeft (' ', 12)
            + (juce::String (f.rangeLu, 1) + " LU").paddedLeft (' ', 10) + (levelText (f.samplePeakDbfs) + " dBFS").paddedLeft (' ', 14)
            + (levelText (f.truePeakDbtp) + " dBTP").paddedLeft (' ', 13);
    };
    juce::String t;
    t << "Orvane render of " << item.input.getFileName() << " to " << item.output.getFileName() << "\n";
    // Ten spaces cover the two-space indent and the eight-wide label, so each heading ends over
    // its column.
    t << "          "
      << "integrated"
      << "     range"
      << "   sample peak"
      << "    true peak"
      << "\n";
    t << line ("input", r.in) << "\n";
    t << line ("output", r.out);
    // The ceiling note goes on the output line only, as the input's peak is not checked against
    // it.
    if (exceedsCeiling (r.out, ceiling))
        t << "  above the ceiling of " << levelText (*ceiling) << " dBTP";
    t << "\n";
    return t;
}

juce::String writeRenderSummary (const std::vector<BatchItem>& items, const std::vector<Outcome>& outcomes,
    const std::vector<RenderResult>& results, std::optional<double> ceiling)
{
    const int width = nameWidth (items);
    juce::String t;
    t << "Orvane render of " << (int) items.size() << (items.size() == 1 ? " file" : " files") << ", ceiling "
      << (ceiling ? levelText (*ceiling) + " dBTP" : juce::String ("off")) << "\n";
    // A blank span over the name and status columns, then "input" and "output" over their
    // 29-character cell groups.
    t << "  " << juce::String().paddedRight (' ', width + 12) << juce::String ("   input").paddedRight (' ', 29) << "   output\n";
    const juce::String cells = "    LUFS     LU   dBFS   dBTP";
    t << "  " << juce::String ("file").paddedRight (' ', width) << juce::String ("status").paddedRight (' ', 12) << cells << cells << "\n";
    for (size_t i = 0; i < items.size(); ++i)
    {
        t << rowStart (items[i], outcomes[i], width);
        // A row that is not done shows its error message in place of the figures.
        if (outcomes[i].status == Outcome::done)
            t << loudnessCells (results[i].in) << loudnessCells (results[i].out)
              << (exceedsCeiling (results[i].out, ceiling) ? "  over the ceiling" : "");
        else
            t << outcomes[i].error;
        t << "\n";
    }
    t << countsLine (outcomes);
    return t;
}

juce::String writeRenderJson (const std::vector<BatchItem>& items, const std::vector<Outcome>& outcomes,
    const std::vector<RenderResult>& results, std::optional<double> ceiling)
{
    juce::Array<juce::var> files;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const bool done = outcomes[i].status == Outcome::done;
        auto o = std::make_unique<juce::DynamicObject>();
        o->setProperty ("input", items[i].input.getFullPathName());
        o->setProperty ("output", items[i].output.getFullPathName());
        o->setProperty ("status", outcomeName (outcomes[i].status));
        // For an item not done, error is its message and the figure objects are null; overCeiling
        // is then false and clippedSamples 0.
        o->setProperty ("error", done ? juce::var() : juce::var (outcomes[i].error));
        o->setProperty ("in", done ? loudnessJson (results[i].in) : juce::var());
        o->setProperty ("out", done ? loudnessJson (results[i].out) : juce::var());
        o->setProperty ("overCeiling", done && exceedsCeiling (results[i].out, ceiling));
        o->setProperty ("clippedSamples", done ? results[i].clippedSamples : 0);
        files.add (juce::var (o.release()));
    }
    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("command", "render");
    // The ceiling is written unrounded, and as null when it is off.
    root->setProperty ("ceilingDbtp", ceiling ? juce::var (*ceiling) : juce::var());
    root->setProperty ("interrupted", wasInterrupted (outcomes));
    root->setProperty ("files", files);
    return jsonText (juce::var (root.release()));
}

juce::String writeRenderCsv (const std::vector<BatchItem>& items, const std::vector<Outcome>& outcomes,
    const std::vector<RenderResult>& results, std::optional<double> ceiling)
{
    // Thirteen columns: three names, four input and four output figures, the ceiling flag and the
    // error, as each row builds them.
    juce::String t = "input,output,status,in_lufs,in_lu,in_sample_peak_dbfs,in_true_peak_dbtp,"
                     "out_lufs,out_lu,out_sample_peak_dbfs,out_true_peak_dbtp,over_ceiling,error\n";
    for (size_t i = 0; i < items.size(); ++i)
    {
        const bool done = outcomes[i].status == Outcome::done;
        juce::StringArray row { items[i].input.getFullPathName(), items[i].output.getFullPathName(), outcomeName (outcomes[i].status) };
        addLoudnessCsv (row, done ? &results[i].in : nullptr);
        addLoudnessCsv (row, done ? &results[i].out : nullptr);
        row.add (done && exceedsCeiling (results[i].out, ceiling) ? "yes" : "no");
        // Empty for an item whose outcome carries no message.
        row.add (outcomes[i].error);
        t << csvRow (row);
    }
    return t;
}

//==============================================================================
juce::String writeAnalyseSummary (const std::vector<BatchItem>& items, const std::vector<Outcome>& outcomes,
    const std::vector<AnalysisReport>& reports)
{
    const int width = nameWidth (items);
    juce::String t;
    t << "Orvane analysis of " << (int) items.size() << (items.size() == 1 ? " file" : " files") << "\n";
    t << "  " << juce::String ("file").paddedRight (' ', width) << juce::String ("status").paddedRight (' ', 12)
      << "    LUFS     LU   dBFS   dBTP    corr  mono loss  given\n";
    for (size_t i = 0; i < items.size(); ++i)
    {
        t << rowStart (items[i], outcomes[i], width);
        if (outcomes[i].status == Outcome::done)
        {
            const auto& r = reports[i];
            // Correlation goes through levelText, so a positive value gets a "+"; "given" is
            // rounded to a whole percent.
            t << loudnessCells (r.loudness) << levelText (r.correlation, 2).paddedLeft (' ', 8)
              << (juce::String (r.monoLossDb, 1) + " dB").paddedLeft (' ', 11) << (juce::String (juce::roundToInt (r.given)) + " %").paddedLeft (' ', 7);
        }
        else
            t << outcomes[i].error;
        t << "\n";
    }
    t << countsLine (outcomes);
    return t;
}

juce::String writeAnalyseJson (const std::vector<BatchItem>& items, const std::vector<Outcome>& outcomes,
    const std::vector<AnalysisReport>& reports)
{
    juce::Array<juce::var> files;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const bool done = outcomes[i].status == Outcome::done;
        auto o = std::make_unique<juce::DynamicObject>();
        o->setProperty ("input", items[i].input.getFullPathName());
        o->setProperty ("status", outcomeName (outcomes[i].status));
        o->setProperty ("error", done ? juce::var() : juce::var (outcomes[i].error));
        o->setProperty ("report", done ? jsonReport (reports[i]) : juce::var());
        files.add (juce::var (o.release()));
    }
    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("command", "analyse");
    root->setProperty ("interrupted", wasInterrupted (outcomes));
    root->setProperty ("files", files);
    return jsonText (juce::var (root.release()));
}

juce::String writeAnalyseCsv (const std::vector<BatchItem>& items, const std::vector<Outcome>& outcomes,
    const std::vector<AnalysisReport>& reports)
{
    // Ten columns: input, status, four loudness figures, correlation, mono loss, given and the
    // error, as each row builds them.
    juce::String t = "input,status,lufs,lu,sample_peak_dbfs,true_peak_dbtp,correlation,mono_loss_db,given,error\n";
    for (size_t i = 0; i < items.size(); ++i)
    {
        const bool done = outcomes[i].status == Outcome::done;
        juce::StringArray row { items[i].input.getFullPathName(), outcomeName (outcomes[i].status) };
        addLoudnessCsv (row, done ? &reports[i].loudness : nullptr);
        // Correlation keeps four decimals here, where the other figures keep two.
        row.add (done ? juce::String (rounded (reports[i].correlation, 4), 4) : juce::String());
        row.add (done ? csvNumber (reports[i].monoLossDb) : juce::String());
        row.add (done ? csvNumber (reports[i].given) : juce::String());
        row.add (outcomes[i].error);
        t << csvRow (row);
    }
    return t;
}
} // namespace orvane::cli
