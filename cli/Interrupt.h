#pragma once

namespace orvane::cli
{
// Ctrl-C and termination requests end a run through the normal error path, so
// the temporary output file is removed instead of left behind half written.
void catchInterrupts();

// Throws CliError (exitFailure) once an interrupt has arrived.
void checkInterrupted();

// True once an interrupt has arrived; safe from any thread.
bool interruptRequested();
} // namespace orvane::cli
