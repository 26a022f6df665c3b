#pragma once
// The Scheduler of the programs: Qt's event loop on the thread that creates it. Timers
// are one-shot QTimers with Qt::PreciseTimer (the link's time-outs are as short as
// 100 ms); Defer posts a queued call. Calls deferred or timers firing after the
// scheduler is destroyed are dropped.

#include <QElapsedTimer>
#include <QObject>

#include "link/engine/Scheduler.h"

namespace merida {

class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    Millis Now() const override;
    std::unique_ptr<Timer> CreateTimer(std::function<void()> onFire) override;
    void Defer(std::function<void()> fn) override;

private:
    QElapsedTimer clock_;
    QObject context_;  // receiver of the deferred calls; their lifetime ends with ours
};

}  // namespace merida
