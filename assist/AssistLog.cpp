/*
 * Writes ASSIST's diagnostic lines, each behind one fixed prefix and flushed at once; logNoAnswer
 * looks its status up through noAnswerReason and writes nothing when that gives nullptr.
 */
#include "assist/AssistLog.h"

#include "assist/AssistEngine.h"

namespace kr
{

namespace
{
constexpr const char* prefix = "KESTRIMA ASSIST [Orv1]: ";
}

void logFullScale (std::ostream& out)
{
    out << prefix << "input reached full scale during the capture \xE2\x80\x94 answer kept\n";
    out.flush();
}

const char* noAnswerReason (int status) noexcept
{
    if (status == AssistEngine::noSignal)
        return "no signal";
    if (status == AssistEngine::timedOut)
        return "timed out";
    // answered, fullScale and any unknown status end here.
    return nullptr;
}

void logNoAnswer (int status, std::ostream& out)
{
    const char* reason = noAnswerReason (status);
    if (reason == nullptr)
        return;

    out << prefix << "no answer (" << reason << ")\n";
    out.flush();
}

} // namespace kr
