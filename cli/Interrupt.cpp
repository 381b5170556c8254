#include "cli/Interrupt.h"
#include "cli/CliError.h"

#include <atomic>
#include <csignal>

namespace orvane::cli
{
namespace
{
// Read by every job's thread; a lock-free atomic may be written from a handler.
std::atomic<bool> interrupted { false };
static_assert (std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt (int) { interrupted.store (true); }
} // namespace

void catchInterrupts()
{
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);
}

bool interruptRequested() { return interrupted.load(); }

void checkInterrupted()
{
    if (interruptRequested())
        failIo ("interrupted; nothing was written");
}
} // namespace orvane::cli
