#pragma once
// Time for the link engine and the session: a monotonic clock, one-shot timers and
// deferred calls, all on the owner's thread. The programs drive it with Qt's event loop
// (QtScheduler); tests use ManualScheduler, whose time only moves when told.

#include <cstdint>
#include <functional>
#include <memory>

namespace merida {

using Millis = std::int64_t;

// A one-shot timer. Start re-arms it (restarting a running timer); a timer that fires is
// inactive when its callback runs, so the callback may start it again. Destroying a
// timer stops it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void Start(Millis delay) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Milliseconds on a monotonic clock.
    virtual Millis Now() const = 0;
    virtual std::unique_ptr<Timer> CreateTimer(std::function<void()> onFire) = 0;
    // Runs fn later on the owner's thread, after the current handler has returned
    // (asynchronous notifications). Calls posted in order run in order.
    virtual void Defer(std::function<void()> fn) = 0;
};

}  // namespace merida
