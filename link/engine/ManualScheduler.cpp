/*
 * Virtual-time timers for tests. Each ManualTimer registers itself in timers_ when created and,
 * when started, goes into due_, a multimap keyed by (due time, sequence number), so timers due at
 * the same instant fire in the order they were started. Deferred calls wait in deferred_, and
 * FireOneDue always runs them before any due timer. The scheduler's destructor cuts every live
 * timer loose, so a timer that outlives it does nothing.
 */
#include "link/engine/ManualScheduler.h"

#include <algorithm>
#include <utility>

namespace merida {

class ManualScheduler::ManualTimer final : public Timer {
public:
    ManualTimer(ManualScheduler* owner, std::function<void()> onFire)
        : owner_(owner), onFire_(std::move(onFire)) {}
    // Leaves both due_ and timers_, so neither FireOneDue nor the scheduler's destructor touches a
    // destroyed timer.
    ~ManualTimer() override {
        if (owner_) {
            owner_->Disarm(this);
            auto& list = owner_->timers_;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }
    void Start(Millis delay) override {
        if (!owner_) return;
        owner_->Disarm(this);
        // A negative delay counts as 0: Start(-5) at now_ 100 arms for 100 and fires on the next
        // RunPending.
        owner_->Arm(this, owner_->now_ + std::max<Millis>(delay, 0));
    }
    void Stop() override {
        if (owner_) owner_->Disarm(this);
    }
    bool IsActive() const override { return active_; }

    ManualScheduler* owner_;
    std::function<void()> onFire_;
    bool active_ = false;
};

ManualScheduler::~ManualScheduler() {
    for (auto* t : timers_) {
        t->owner_ = nullptr;
        t->active_ = false;
    }
}

std::unique_ptr<Timer> ManualScheduler::CreateTimer(std::function<void()> onFire) {
    auto timer = std::make_unique<ManualTimer>(this, std::move(onFire));
    timers_.push_back(timer.get());
    return timer;
}

void ManualScheduler::Defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }

void ManualScheduler::Arm(ManualTimer* timer, Millis due) {
    timer->active_ = true;
    due_.emplace(std::make_pair(due, sequence_++), timer);
}

void ManualScheduler::Disarm(ManualTimer* timer) {
    timer->active_ = false;
    for (auto it = due_.begin(); it != due_.end();) {
        if (it->second == timer)
            it = due_.erase(it);
        else
            ++it;
    }
}

bool ManualScheduler::FireOneDue() {
    if (!deferred_.empty()) {
        auto fn = std::move(deferred_.front());
        deferred_.erase(deferred_.begin());
        fn();
        return true;
    }
    // A timer due later than now_ ends the run.
    if (due_.empty() || due_.begin()->first.first > now_) return false;
    ManualTimer* timer = due_.begin()->second;
    due_.erase(due_.begin());
    timer->active_ = false;
    // active_ is already false here, so the callback may start the timer again.
    auto fire = timer->onFire_;  // the callback may destroy the timer
    fire();
    return true;
}

void ManualScheduler::RunPending() {
    while (FireOneDue()) {
    }
}

void ManualScheduler::Advance(Millis ms) {
    const Millis end = now_ + ms;
    RunPending();
    // Steps now_ to each due time in turn. From now_ 0, Advance(100) with timers due at 30 and 80
    // fires them at 30 and 80, then sets now_ to 100.
    while (!due_.empty() && due_.begin()->first.first <= end) {
        now_ = std::max(now_, due_.begin()->first.first);
        RunPending();
    }
    now_ = end;
    RunPending();
}

bool ManualScheduler::AdvanceToNext() {
    RunPending();
    if (due_.empty()) return false;
    now_ = std::max(now_, due_.begin()->first.first);
    RunPending();
    return true;
}

}  // namespace merida
