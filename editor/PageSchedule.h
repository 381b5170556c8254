#pragma once

#include <functional>

namespace orvane
{
// A clock in milliseconds. The editor reads the system's; tests move their own.
using Clock = std::function<double()>;

// When the editor does what for its page, in milliseconds since the editor was
// made, read from a clock, so that a longer tick (the idle one) moves nothing:
//
//   from pageRequestMs            the page is loaded, and the page link is live on later ticks
//   to fullPushUntilMs            every tick pushes every parameter
//   to scriptsUntilMs             every tick sends the bridge and embed-fix scripts
//   after that, until the page has said it is ready: the scripts every lateScriptEveryMs
//
// and the tick's own rate: tickMs, slowed to idleTickMs once the page is confirmed,
// the start-up scripts are over, nothing keeps the editor busy and no tick has sent
// anything for quietBeforeIdleMs.
class PageSchedule
{
public:
    // Every meters call is a frame of the software-rendered web view; 20 a second
    // keep the bars' motion smooth at two thirds of the cost of 30.
    static constexpr int tickMs = 50;
    static constexpr int idleTickMs = 100;
    static constexpr double pageRequestMs = 500.0;
    static constexpr double fullPushUntilMs = 1000.0;
    static constexpr double scriptsUntilMs = 2000.0;
    static constexpr double lateScriptEveryMs = 200.0;
    static constexpr double quietBeforeIdleMs = 500.0;

    explicit PageSchedule (Clock clock);

    double elapsedMs() const { return clock() - startMs; }

    // What this tick does for the start-up. A page the schedule has not yet
    // requested is requested on the first tick past its time, which does nothing else.
    struct Jobs
    {
        bool requestPage = false;
        bool live = false; // meters, session, answers: every tick after the request
        bool scripts = false; // the bridge and embed-fix scripts
        bool fullPush = false; // every parameter
    };
    Jobs jobs (bool pageConfirmed);

    // The interval the next tick should come at. sentAnything: this tick sent a
    // script; busy: something needs the full rate (an open gesture, a run listening).
    int interval (bool pageConfirmed, bool sentAnything, bool busy);
    // A page edit: the full rate from now.
    void wake() { lastActiveMs = elapsedMs(); }

    bool pageRequested() const noexcept { return requested; }

private:
    Clock clock;
    double startMs;
    bool requested = false;
    double lastScriptMs = 0.0;
    double lastActiveMs = 0.0;
};
} // namespace orvane
