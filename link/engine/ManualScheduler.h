#pragma once
// Virtual time for tests: nothing happens until Advance or RunPending is called. Timers
// due at the same instant fire in the order they were started; deferred calls run before
// any timer that is due at the current time.

#include <map>
#include <vector>

#include "link/engine/Scheduler.h"

namespace merida {

class ManualScheduler final : public Scheduler {
public:
    ManualScheduler() = default;
    ~ManualScheduler() override;
    ManualScheduler(const ManualScheduler&) = delete;
    ManualScheduler& operator=(const ManualScheduler&) = delete;

    Millis Now() const override { return now_; }
    std::unique_ptr<Timer> CreateTimer(std::function<void()> onFire) override;
    void Defer(std::function<void()> fn) override;

    // Runs deferred calls and timers due now, until nothing is left at the current time.
    void RunPending();
    // Moves time forward by ms, firing everything that falls due on the way, in order.
    void Advance(Millis ms);
    // Advances to the next due timer (if any) and fires it; false when no timer is armed.
    bool AdvanceToNext();

private:
    class ManualTimer;
    void Arm(ManualTimer* timer, Millis due);
    void Disarm(ManualTimer* timer);
    bool FireOneDue();

    Millis now_ = 0;
    std::uint64_t sequence_ = 0;
    std::multimap<std::pair<Millis, std::uint64_t>, ManualTimer*> due_;
    std::vector<std::function<void()>> deferred_;
    std::vector<ManualTimer*> timers_;
    friend class ManualTimer;
};

}  // namespace merida
