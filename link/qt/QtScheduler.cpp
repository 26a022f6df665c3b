#include "link/qt/QtScheduler.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace merida {

namespace {

class QtTimer final : public Timer {
public:
    explicit QtTimer(std::function<void()> onFire) : onFire_(std::move(onFire)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        // A single-shot QTimer is already inactive when timeout() is emitted, so the
        // callback may start it again. The copy keeps the callback alive if it destroys us.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            auto fire = onFire_;
            fire();
        });
    }
    void Start(Millis delay) override {
        timer_.start(static_cast<int>(std::clamp<Millis>(delay, 0, std::numeric_limits<int>::max())));
    }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> onFire_;
};

}  // namespace

QtScheduler::QtScheduler() { clock_.start(); }
QtScheduler::~QtScheduler() = default;

Millis QtScheduler::Now() const { return clock_.elapsed(); }

std::unique_ptr<Timer> QtScheduler::CreateTimer(std::function<void()> onFire) {
    return std::make_unique<QtTimer>(std::move(onFire));
}

void QtScheduler::Defer(std::function<void()> fn) {
    QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection);
}

}  // namespace merida
