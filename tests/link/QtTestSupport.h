#pragma once
// Helpers for the transport tests: an owner that records what a link reports, and a wait
// that runs Qt's event loop until a condition holds (or gives up after a generous bound,
// which only turns a hang into a failure; nothing is measured).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>
#include <string>
#include <vector>

#include "link/Link.h"

namespace merida::test {

inline bool WaitFor(const std::function<bool()>& done, int boundMs = 5000) {
    QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done()) QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while, for checks that something does NOT happen.
inline void Spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

class QtOwner final : public LinkOwner {
public:
    void OnLinkFrame(ByteView frame, std::uint32_t) override {
        frames.emplace_back(frame.begin(), frame.end());
        if (onFrame) onFrame(frame);
    }
    void OnLinkError(LinkError error, std::uint8_t detail) override { errors.emplace_back(error, detail); }

    std::vector<Bytes> frames;
    std::vector<std::pair<LinkError, std::uint8_t>> errors;
    std::function<void(ByteView)> onFrame;
};

struct LineLog {
    std::function<void(std::string_view)> Sink() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
    std::vector<std::string> lines;
};

}  // namespace merida::test
