#include "cli/Interrupt.h"
#include "cli/CliError.h"

#include <csignal>

namespace orvane::cli
{
namespace
{
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt (int) { interrupted = 1; }
} // namespace

void catchInterrupts()
{
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);
}

void checkInterrupted()
{
    if (interrupted != 0)
        failIo ("interrupted; nothing was written");
}
} // namespace orvane::cli
