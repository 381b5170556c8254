#pragma once

#include "cli/Arguments.h"

namespace orvane::cli
{
// Each command returns its exit code or throws CliError.
int runRender (const Options& options);
int runAnalyse (const Options& options);
int runParams (const Options& options);
int runPresets (const Options& options);
int runMakeDemo (const Options& options);
} // namespace orvane::cli
