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

void logNoAnswer (int status, std::ostream& out)
{
    const char* reason = nullptr;
    if (status == AssistEngine::noSignal)
        reason = "no signal";
    else if (status == AssistEngine::timedOut)
        reason = "timed out";
    if (reason == nullptr)
        return;

    out << prefix << "no answer (" << reason << ")\n";
    out.flush();
}

} // namespace kr
