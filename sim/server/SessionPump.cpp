/*
 * Feeds peer bytes to a UnitSession and hands its output to the transport's write and close
 * functions, either at once or after the fault plan's latency. Received wraps each non-empty Feed
 * result in a Pending entry. That entry is delivered straight away when there is no latency and
 * nothing waiting; otherwise it joins queue_ with a due time read from clock_, and the single-shot
 * timer wakes OnTimer for the earliest entry. A close request blocks further input until Reset,
 * and delivering it empties the queue before close_ runs.
 */
#include "sim/server/SessionPump.h"

#include <algorithm>

namespace merida::sim {

SessionPump::SessionPump(UnitCore& unit, FaultPlan faults, WriteFunction write, CloseFunction close,
                         QObject* parent)
    : QObject(parent), session_(unit, faults), write_(std::move(write)), close_(std::move(close)) {
    // Single-shot: OnTimer rearms it only while entries remain, so it never fires on an empty
    // queue.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SessionPump::OnTimer);
    clock_.start();
}

void SessionPump::Received(const QByteArray& bytes) {
    Received(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

void SessionPump::Received(ByteView bytes) {
    if (closing_) return;
    UnitSession::Output out = session_.Feed(bytes);
    // Set at once, not on delivery, so bytes that arrive while a delayed close waits are ignored.
    if (out.close) closing_ = true;
    if (out.bytes.empty() && !out.close) return;
    Pending pending{QByteArray(reinterpret_cast<const char*>(out.bytes.data()), static_cast<qsizetype>(out.bytes.size())),
                    out.close, 0};
    const unsigned latency = session_.Faults().latencyMs;
    // Direct delivery only on an empty queue, so a reply never overtakes ones still waiting.
    if (latency == 0 && queue_.empty()) {
        Deliver(std::move(pending));
        return;
    }
    // Example: 1048000 bytes queued plus a 1000-byte reply exceeds 1048576, so the reply is
    // dropped; a close is kept regardless, so the connection still drops.
    if (queuedBytes_ + pending.bytes.size() > kMaxQueuedBytes && !pending.close) return;
    pending.dueMs = clock_.elapsed() + latency;
    queuedBytes_ += pending.bytes.size();
    queue_.push_back(std::move(pending));
    // If the timer is idle, OnTimer delivers what is due now and arms the timer for the front; a
    // running timer already covers the front, which is due no later.
    if (!timer_.isActive()) OnTimer();
}

void SessionPump::Deliver(Pending pending) {
    if (!pending.bytes.isEmpty()) write_(pending.bytes);
    if (pending.close) {
        // Replies queued behind a close are discarded with it.
        queue_.clear();
        queuedBytes_ = 0;
        timer_.stop();
        close_();
    }
}

void SessionPump::OnTimer() {
    const qint64 now = clock_.elapsed();
    // Each entry is due at its arrival plus the same latency, so the queue is in due order and the
    // loop stops at the first one not yet due.
    while (!queue_.empty() && queue_.front().dueMs <= now) {
        Pending pending = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= pending.bytes.size();
        Deliver(std::move(pending));
    }
    if (!queue_.empty())
        timer_.start(static_cast<int>(std::max<qint64>(0, queue_.front().dueMs - clock_.elapsed())));
}

void SessionPump::Reset() {
    queue_.clear();
    queuedBytes_ = 0;
    timer_.stop();
    closing_ = false;
    session_.Reset();
}

}  // namespace merida::sim
