/*
 * Turns the program's arguments (the command first, with no program name) into an Options value.
 * It looks up the command's shape in a fixed table, then walks the remaining arguments left to
 * right. It sorts them into positional files and into --name or --name=value options, and converts
 * each value with a small parser. Finally it checks the file count and the rules that tie options
 * to each command. Every rejection goes through failUsage, which the header documents as throwing
 * CliError with the usage exit code, so no call after it runs.
 */
#include "cli/Arguments.h"
#include "cli/CliError.h"

#include <cmath>
#include <map>

namespace orvane::cli
{
namespace
{
// Describes what one command accepts; commands whose file count is open are checked by their own
// rules after the loop.
struct CommandShape
{
    int files; // -1: one or more
    // Joined with " and " into the "needs ..." message when the count is wrong.
    juce::StringArray fileNames; // for messages
    // Matched exactly against the text between "--" and any "=", so "--JSON" is unknown.
    juce::StringArray options; // accepted options, without the dashes
};

// Built once, on first use; each lookup afterwards reads the same table.
const std::map<juce::String, CommandShape>& shapes()
{
    static const std::map<juce::String, CommandShape> table {
        { "render", { -1, { "IN", "OUT" }, { "set", "preset", "state", "save-state", "block", "bits", "quiet", "ceiling", "out-dir", "recursive", "jobs", "json", "csv" } } },
        { "analyse", { -1, { "IN" }, { "set", "preset", "state", "bpm", "block", "json", "plot", "quiet", "recursive", "jobs", "csv" } } },
        { "params", { 0, {}, {} } },
        { "presets", { 0, {}, {} } },
        { "make-demo", { 1, { "OUT.wav" }, {} } },
        { "help", { 0, {}, {} } },
        { "version", { 0, {}, {} } },
    };
    return table;
}

// These four are on/off switches and refuse a value; every other accepted option needs one.
bool isFlag (const juce::String& name) { return name == "json" || name == "csv" || name == "quiet" || name == "recursive"; }

// Returns a reference into options so the caller can set the field. Any name other than json, csv
// or recursive lands on quiet, so this is only called after isFlag.
bool& flagOf (Options& options, const juce::String& name)
{
    if (name == "json")
        return options.json;
    if (name == "csv")
        return options.csv;
    if (name == "recursive")
        return options.recursive;
    return options.quiet;
}

// More jobs than this only adds memory: every job holds its own processors.
constexpr int maxJobs = 256;

// Accepts digits only, at most three of them, from 1 to maxJobs. " 12 " gives 12 and "08" gives 8.
// "+5" and "1000" are rejected before their value matters.
int parseJobs (const juce::String& text)
{
    const auto trimmed = text.trim();
    const int value = trimmed.getIntValue();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 3 || value < 1 || value > maxJobs)
        failUsage ("--jobs needs a whole number from 1 to " + juce::String (maxJobs) + ", not \"" + text + "\"");
    return value;
}

// "off" in any case gives no ceiling, which means no warning. Otherwise strtod must consume the
// whole trimmed text: "-1.0dB" stops at 'd' and is rejected, and "inf" parses but fails the
// finiteness test. Any finite value is accepted, positive ones included.
std::optional<double> parseCeiling (const juce::String& text)
{
    if (text.trim().equalsIgnoreCase ("off"))
        return std::nullopt;
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        failUsage ("--ceiling needs a true peak in dBTP, e.g. -1.0, or off, not \"" + text + "\"");
    return value;
}

// Accepts digits only and at most six of them, then the range from 1 to maxBlockSize. "0" and
// "20000" pass the first test and fail the range. The emptiness test is needed because an empty
// string contains only digits.
int parseBlockSize (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (! trimmed.containsOnly ("0123456789") || trimmed.isEmpty() || trimmed.length() > 6)
        failUsage ("--block needs a whole number of samples from 1 to " + juce::String (maxBlockSize) + ", not \"" + text + "\"");
    const int value = trimmed.getIntValue();
    if (value < 1 || value > maxBlockSize)
        failUsage ("--block needs a whole number of samples from 1 to " + juce::String (maxBlockSize) + ", not \"" + text + "\"");
    return value;
}

// The whole trimmed text must be a number in (0, 1000]. strtod reads exponents, so "1e3" is
// accepted as 1000, while "0" and "-90" are rejected.
double parseBpm (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value) || value <= 0.0 || value > 1000.0)
        failUsage ("--bpm needs a tempo in beats per minute above 0 and up to 1000, not \"" + text + "\"");
    return value;
}
} // namespace

Options parseArguments (const juce::StringArray& args)
{
    Options options;
    if (args.isEmpty())
        failUsage ("no command given; try 'orvane help'");

    options.command = args[0];
    // These aliases are rewritten before the lookup so that they find the help and version
    // entries.
    if (options.command == "--help" || options.command == "-h")
        options.command = "help";
    if (options.command == "--version")
        options.command = "version";

    const auto found = shapes().find (options.command);
    if (found == shapes().end())
        failUsage ("unknown command \"" + args[0] + "\"; the commands are render, analyse, params and presets");
    const auto& shape = found->second;

    // Set by "--": from then on every argument is a file, "--json" included.
    bool onlyFiles = false;
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // A lone "-" counts as a positional argument, like anything that does not start with a
        // dash.
        if (onlyFiles || ! arg.startsWith ("-") || arg == "-")
        {
            options.files.add (arg);
            continue;
        }
        if (arg == "--")
        {
            onlyFiles = true;
            continue;
        }
        // Help anywhere ends parsing at once and skips every later check, so "render --help" with
        // no files still prints help.
        if (arg == "-h" || arg == "--help")
        {
            options.command = "help";
            return options;
        }

        // No short options exist apart from -h, so any other single-dash argument is refused.
        if (! arg.startsWith ("--"))
            failUsage ("unknown option \"" + arg + "\" for " + options.command);

        auto name = arg.substring (2);
        std::optional<juce::String> value;
        // Splits at the first '=', so the value may hold more: "--set=width=150" gives the name
        // "set" and the value "width=150".
        if (name.containsChar ('='))
        {
            value = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
        }

        // Each command accepts only its own options, so "--bpm" given to render is refused here,
        // before its value is read.
        if (! shape.options.contains (name))
            failUsage ("unknown option \"--" + name + "\" for " + options.command
                + (shape.options.isEmpty() ? juce::String (", which takes no options")
                                           : "; its options are --" + shape.options.joinIntoString (", --")));

        if (isFlag (name))
        {
            // "--json=1" is refused rather than ignored.
            if (value.has_value())
                failUsage ("--" + name + " takes no value");
            flagOf (options, name) = true;
            continue;
        }

        // The next argument is taken as the value even when it starts with a dash: "--preset
        // --json" sets the preset to "--json".
        if (! value.has_value())
        {
            if (i + 1 >= args.size())
                failUsage ("--" + name + " needs a value");
            value = args[++i];
        }

        // --set values accumulate in order; every other option overwrites its field, so the last
        // one given wins.
        if (name == "set")
            options.assignments.add (*value);
        else if (name == "preset")
        {
            // Only the "--preset=" form or an empty argument can reach this.
            if (value->trim().isEmpty())
                failUsage ("--preset needs a preset's name or a preset file");
            options.preset = *value;
        }
        else if (name == "state")
            options.stateFile = *value;
        else if (name == "save-state")
            options.saveStateFile = *value;
        else if (name == "plot")
            options.plotFile = *value;
        else if (name == "block")
            options.blockSize = parseBlockSize (*value);
        else if (name == "bits")
        {
            // The text must be exactly 24 or 32 once trimmed; "24.0" is refused.
            if (value->trim() != "24" && value->trim() != "32")
                failUsage ("--bits is 24 or 32, not \"" + *value + "\"");
            options.bits = value->trim().getIntValue();
        }
        else if (name == "bpm")
            options.bpm = parseBpm (*value);
        else if (name == "jobs")
            options.jobs = parseJobs (*value);
        else if (name == "ceiling")
            options.ceiling = parseCeiling (*value);
        else if (name == "out-dir")
            options.outDir = *value;

        // Checked after the value is stored, but parsing fails before returning. An empty path can
        // come only from the "name=" form or an empty argument.
        for (const auto* fileOption : { "state", "save-state", "plot", "out-dir" })
            if (name == fileOption && value->isEmpty())
                failUsage ("--" + name + " needs a file name");
    }

    // Only fixed shapes are counted here. With params, presets, help or version, any file is an
    // error. make-demo given two files reports "make-demo needs OUT.wav and nothing more".
    if (shape.files >= 0 && options.files.size() != shape.files)
    {
        // Because failUsage does not return, the "needs" message below is reached only for
        // commands that expect files.
        if (shape.files == 0)
            failUsage (options.command + " takes no file arguments");
        failUsage (options.command + " needs " + shape.fileNames.joinIntoString (" and ")
            + (options.files.size() < shape.files ? juce::String() : juce::String (" and nothing more")));
    }

    // Both flags are accepted separately by the option table, so their exclusion is checked here.
    if (options.json && options.csv)
        failUsage ("--json and --csv are two forms of the same report; give one");

    // analyse is listed as open-ended, so its need for at least one input is checked here. Several
    // inputs or --recursive make a batch, which cannot draw a single plot.
    if (options.command == "analyse")
    {
        if (options.files.isEmpty())
            failUsage ("analyse needs IN (one or more files, or folders with --recursive)");
        if (options.isBatch() && options.plotFile.isNotEmpty())
            failUsage ("--plot draws one file; give a single IN");
    }

    // render has two forms. Without --out-dir it takes exactly IN and OUT and no --recursive;
    // three files get the "for several files" hint. With --out-dir it needs at least one input and
    // cannot save a single state.
    if (options.command == "render")
    {
        if (options.outDir.isEmpty())
        {
            if (options.recursive)
                failUsage ("--recursive renders into --out-dir DIR");
            if (options.files.size() != 2)
                failUsage ("render needs IN and OUT, or inputs and --out-dir DIR"
                    + juce::String (options.files.size() > 2 ? " for several files" : ""));
        }
        else
        {
            if (options.files.isEmpty())
                failUsage ("render needs IN (one or more files, or folders with --recursive) besides --out-dir");
            if (options.saveStateFile.isNotEmpty())
                failUsage ("--save-state saves one render's state; render a single IN to OUT with it");
        }
    }

    return options;
}

// Built by concatenation, so the block limit and the default ceiling it prints (as "-1.0", with
// one decimal) come from the same constants the parser uses.
juce::String usageText()
{
    return "usage:\n"
           "  orvane render IN OUT [--preset NAME|FILE] [--set ID=VALUE]... [--state FILE] [--save-state FILE]\n"
           "                       [--block N] [--bits 24|32] [--ceiling DBTP|off] [--quiet]\n"
           "      Processes IN (WAV, AIFF, FLAC, Ogg Vorbis) and writes OUT (.wav or .flac)\n"
           "      at the input's rate, 24-bit (default) or 32-bit float (WAV only), and\n"
           "      prints the loudness and peaks of both.\n"
           "  orvane render IN... --out-dir DIR [--recursive] [--jobs N] [--json|--csv] ...\n"
           "      Processes every IN into DIR under its own name (AIFF and Ogg Vorbis\n"
           "      inputs, and FLAC at --bits 32, become .wav), then prints a summary.\n"
           "  orvane analyse IN... [--json|--csv] [--plot FILE.svg] [--preset NAME|FILE] [--set ID=VALUE]...\n"
           "                    [--state FILE] [--bpm N] [--block N] [--recursive] [--jobs N] [--quiet]\n"
           "      Reports per-octave levels and correlation before and after processing,\n"
           "      what SAFE gives, the WIDTH that ASSIST proposes for each margin, and the\n"
           "      input's loudness and peaks. Several inputs: each report, then a summary.\n"
           "  orvane params\n"
           "      Lists the parameters: identifiers, ranges, steps, defaults and units.\n"
           "  orvane presets\n"
           "      Lists the factory presets and the user's presets, and where those are kept.\n"
           "  orvane --version\n"
           "      Prints the version.\n"
           "\n"
           "  --set ID=VALUE   a parameter by its identifier and plain value, e.g. width=150,\n"
           "                   monoBelow=80, audition=MONO, tuneKey=G, safe=off; set before\n"
           "                   processing starts, so there is no glide\n"
           "  --preset P       a factory preset (see 'orvane presets'), a user preset by its\n"
           "                   name, or a preset file; after --state, and --set values override it\n"
           "  --state FILE     load a saved state first; --preset and --set values override it\n"
           "  --save-state F   write the state after processing (a single render only)\n"
           "  --block N        samples per processing block, 1 to "
        + juce::String (maxBlockSize) + " (default 512)\n"
                                        "  --bpm N          host tempo for ASSIST (none by default: a 10 s capture)\n"
                                        "  --ceiling DBTP   warn when an output's true peak is above this (default "
        + juce::String (defaultCeilingDbtp, 1) + "); off: never;\n"
                                                 "                   the warning never stops a render\n"
                                                 "  --out-dir DIR    where a batch's renders go (created if missing); an input is\n"
                                                 "                   never overwritten, and a file that fails leaves nothing there\n"
                                                 "  --recursive      take the audio files in folders given as IN, and below\n"
                                                 "  --jobs N         files processed at once (default: one per core)\n"
                                                 "  --json, --csv    the report (analyse IN) or the summary, for scripts; levels\n"
                                                 "                   with no value (silence) are null or an empty field\n"
                                                 "  --quiet          no progress bar\n"
                                                 "\n"
                                                 "analyse measures with the plug-in's own meters, averaged over the whole file:\n"
                                                 "  corr in/out   each octave band's left/right correlation before processing (the\n"
                                                 "                same band filters at WIDTH 100, SAFE and MONO BELOW off) and after\n"
                                                 "  held, given   SAFE's limit per band and the WIDTH it gave, as in playback\n"
                                                 "  ASSIST        a run from the file's start: its capture (10 s, or eight bars at\n"
                                                 "                --bpm, within 4 to 12 s) ends when complete or at the file's end,\n"
                                                 "                and the answer is given for each margin\n"
                                                 "loudness (EBU R 128, all channels): integrated LUFS, loudness range LU, sample\n"
                                                 "  peak dBFS and true peak dBTP; -inf where there is no signal\n"
                                                 "\n"
                                                 "A batch goes on past a file that fails and names it in the summary; Ctrl-C\n"
                                                 "stops it, removing unfinished outputs.\n"
                                                 "exit codes: 0 success, 1 file or format error (any file of a batch) or\n"
                                                 "interrupted, 2 bad usage\n";
}
} // namespace orvane::cli
