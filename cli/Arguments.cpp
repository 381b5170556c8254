#include "cli/Arguments.h"
#include "cli/CliError.h"

#include <cmath>
#include <map>

namespace orvane::cli
{
namespace
{
struct CommandShape
{
    int files;
    juce::StringArray fileNames; // for messages
    juce::StringArray options;   // accepted options, without the dashes
};

const std::map<juce::String, CommandShape>& shapes()
{
    static const std::map<juce::String, CommandShape> table {
        { "render", { 2, { "IN", "OUT" }, { "set", "state", "save-state", "block", "bits", "quiet" } } },
        { "analyse", { 1, { "IN" }, { "set", "state", "bpm", "block", "json", "plot", "quiet" } } },
        { "params", { 0, {}, {} } },
        { "make-demo", { 1, { "OUT.wav" }, {} } },
        { "help", { 0, {}, {} } },
    };
    return table;
}

bool isFlag (const juce::String& name) { return name == "json" || name == "quiet"; }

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
    if (options.command == "--help" || options.command == "-h")
        options.command = "help";

    const auto found = shapes().find (options.command);
    if (found == shapes().end())
        failUsage ("unknown command \"" + args[0] + "\"; the commands are render, analyse and params");
    const auto& shape = found->second;

    bool onlyFiles = false;
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& arg = args[i];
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
        if (arg == "-h" || arg == "--help")
        {
            options.command = "help";
            return options;
        }

        if (! arg.startsWith ("--"))
            failUsage ("unknown option \"" + arg + "\" for " + options.command);

        auto name = arg.substring (2);
        std::optional<juce::String> value;
        if (name.containsChar ('='))
        {
            value = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
        }

        if (! shape.options.contains (name))
            failUsage ("unknown option \"--" + name + "\" for " + options.command
                       + (shape.options.isEmpty() ? juce::String (", which takes no options")
                                                  : "; its options are --" + shape.options.joinIntoString (", --")));

        if (isFlag (name))
        {
            if (value.has_value())
                failUsage ("--" + name + " takes no value");
            (name == "json" ? options.json : options.quiet) = true;
            continue;
        }

        if (! value.has_value())
        {
            if (i + 1 >= args.size())
                failUsage ("--" + name + " needs a value");
            value = args[++i];
        }

        if (name == "set")
            options.assignments.add (*value);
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
            if (value->trim() != "24" && value->trim() != "32")
                failUsage ("--bits is 24 or 32, not \"" + *value + "\"");
            options.bits = value->trim().getIntValue();
        }
        else if (name == "bpm")
            options.bpm = parseBpm (*value);

        for (const auto* fileOption : { "state", "save-state", "plot" })
            if (name == fileOption && value->isEmpty())
                failUsage ("--" + name + " needs a file name");
    }

    if (options.files.size() != shape.files)
    {
        if (shape.files == 0)
            failUsage (options.command + " takes no file arguments");
        failUsage (options.command + " needs " + shape.fileNames.joinIntoString (" and ")
                   + (options.files.size() < shape.files ? juce::String() : juce::String (" and nothing more")));
    }

    return options;
}

juce::String usageText()
{
    return "usage:\n"
           "  orvane render IN OUT [--set ID=VALUE]... [--state FILE] [--save-state FILE]\n"
           "                       [--block N] [--bits 24|32] [--quiet]\n"
           "      Processes IN (WAV, AIFF, FLAC, Ogg Vorbis) and writes OUT (.wav or .flac)\n"
           "      at the input's rate, 24-bit (default) or 32-bit float (WAV only).\n"
           "  orvane analyse IN [--json] [--plot FILE.svg] [--set ID=VALUE]... [--state FILE]\n"
           "                    [--bpm N] [--block N] [--quiet]\n"
           "      Reports per-octave levels and correlation before and after processing,\n"
           "      what SAFE gives, and the WIDTH that ASSIST proposes for each margin.\n"
           "  orvane params\n"
           "      Lists the parameters: identifiers, ranges, steps, defaults and units.\n"
           "\n"
           "  --set ID=VALUE   a parameter by its identifier and plain value, e.g. width=150,\n"
           "                   monoBelow=80, audition=MONO, tuneKey=G, safe=off; set before\n"
           "                   processing starts, so there is no glide\n"
           "  --state FILE     load a saved state first; --set values override it\n"
           "  --save-state F   write the state after processing\n"
           "  --block N        samples per processing block, 1 to " + juce::String (maxBlockSize) + " (default 512)\n"
           "  --bpm N          host tempo for ASSIST (none by default: a 10 s capture)\n"
           "  --quiet          no progress bar\n"
           "\n"
           "analyse measures with the plug-in's own meters, averaged over the whole file:\n"
           "  corr in/out   each octave band's left/right correlation before processing (the\n"
           "                same band filters at WIDTH 100, SAFE and MONO BELOW off) and after\n"
           "  held, given   SAFE's limit per band and the WIDTH it gave, as in playback\n"
           "  ASSIST        a run from the file's start: its capture (10 s, or eight bars at\n"
           "                --bpm, within 4 to 12 s) ends when complete or at the file's end,\n"
           "                and the answer is given for each margin\n"
           "\n"
           "exit codes: 0 success, 1 file or format error, 2 bad usage\n";
}
} // namespace orvane::cli
