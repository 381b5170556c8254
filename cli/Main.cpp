/*
 * Entry point: checks that each argument is UTF-8 text, dispatches on the command name to the
 * command runners, and turns failures into messages and exit codes. A CliError thrown anywhere
 * below run is printed with its own exit code. Any other standard exception exits with
 * exitFailure. The params and presets commands only print text built elsewhere.
 */
#include <cstring>
#include <iostream>
#include "cli/Arguments.h"
#include "plugin/StrictUtf8.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/ParameterAssignment.h"
#include "cli/ProcessorSetup.h"

#include "plugin/PluginProcessor.h"

#include <cstdio>
#include <exception>

namespace orvane::cli
{
int runParams (const Options&)
{
    const auto text = describeParameters();
    // fwrite with the UTF-8 byte count writes the whole table exactly as built.
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stdout);
    return exitOk;
}

int runPresets (const Options&)
{
    const auto text = describePresets (kr::UserPresets());
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stdout);
    return exitOk;
}

namespace
{
int run (const juce::StringArray& args)
{
    // Running with no arguments is a usage error, so the usage goes to standard error with
    // exitUsage. "help" prints the same text to standard output and succeeds.
    if (args.isEmpty())
    {
        std::fputs (usageText().toRawUTF8(), stderr);
        return exitUsage;
    }

    const auto options = parseArguments (args);
    if (options.command == "help")
    {
        std::fputs (usageText().toRawUTF8(), stdout);
        return exitOk;
    }
    if (options.command == "version")
    {
        std::fputs ("orvane " ORVANE_VERSION_STRING "\n", stdout);
        return exitOk;
    }
    if (options.command == "render")
        return runRender (options);
    if (options.command == "analyse")
        return runAnalyse (options);
    if (options.command == "params")
        return runParams (options);
    if (options.command == "presets")
        return runPresets (options);
    if (options.command == "make-demo")
        return runMakeDemo (options);
    // Any command name not matched above ends here in a usage error.
    failUsage ("unknown command \"" + options.command + "\"");
}
} // namespace
} // namespace orvane::cli

int main (int argc, char* argv[])
{
    using namespace orvane::cli;

    // The processor owns a message-thread timer; no message loop runs, so it
    // never fires and the run cycle is driven by the commands themselves.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Installed before any argument is read, so Ctrl-C during any command only sets the flag that
    // the commands check.
    catchInterrupts();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        // Arguments are bytes; text the framework cannot read safely is refused here.
        const auto length = (int) std::strlen (argv[i]);
        // The byte length is passed, so the check and the conversion both cover the whole
        // argument.
        if (! orvane::isStrictUtf8 (argv[i], length))
        {
            std::cerr << "orvane: argument " << i << " is not valid UTF-8 text\n";
            return 2;
        }
        args.add (juce::String::fromUTF8 (argv[i], length));
    }

    try
    {
        // Every command reports failure by throwing; the handlers below are the only place that
        // prints errors.
        return run (args);
    }
    catch (const CliError& error)
    {
        std::fprintf (stderr, "orvane: %s\n", error.message.toRawUTF8());
        return error.exitCode;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "orvane: %s\n", error.what());
        return exitFailure;
    }
}
