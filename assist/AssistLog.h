#pragma once

#include <iostream>

namespace kr
{

// The only diagnostics ASSIST writes: one line per anomaly, flushed at once.
void logFullScale (std::ostream& out = std::cerr);

// "no signal" for noSignal, "timed out" for timedOut; other statuses write nothing.
void logNoAnswer (int status, std::ostream& out = std::cerr);

// The reason logNoAnswer gives for a status; nullptr for a status that is no failure.
const char* noAnswerReason (int status) noexcept;

} // namespace kr
