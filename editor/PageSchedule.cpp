#include "editor/PageSchedule.h"

namespace orvane
{
PageSchedule::PageSchedule (Clock c)
    : clock (std::move (c))
    , startMs (clock())
{
}

PageSchedule::Jobs PageSchedule::jobs (bool pageConfirmed)
{
    const auto now = elapsedMs();
    Jobs j;
    if (! requested)
    {
        requested = j.requestPage = now >= pageRequestMs;
        return j;
    }
    j.live = true;
    j.fullPush = now <= fullPushUntilMs;
    // A page that has not yet said it is ready may install window.KR at any time.
    j.scripts = now <= scriptsUntilMs || (! pageConfirmed && now - lastScriptMs >= lateScriptEveryMs);
    if (j.scripts)
        lastScriptMs = now;
    return j;
}

int PageSchedule::interval (bool pageConfirmed, bool sentAnything, bool busy)
{
    const auto now = elapsedMs();
    if (sentAnything)
        lastActiveMs = now;
    const bool idle = pageConfirmed && ! busy && now > scriptsUntilMs && now - lastActiveMs >= quietBeforeIdleMs;
    return idle ? idleTickMs : tickMs;
}
} // namespace orvane
