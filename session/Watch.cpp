// Watching the unit for changes another client makes (Session::SetWatchForChanges).

#include <algorithm>

#include "protocol/Commands.h"
#include "session/Session.h"
#include "session/SessionPrivate.h"

namespace merida {

namespace {

// The bytes of live page `page` that belong to the live settings (the first two bytes of
// the image describe a preset memory).
std::pair<std::size_t, std::size_t> LiveBytesOf(int page) {
    const std::size_t from = std::max<std::size_t>(static_cast<std::size_t>(page) * kPageSize, layout::kPresetName);
    const std::size_t to = std::min<std::size_t>(static_cast<std::size_t>(page + 1) * kPageSize, layout::kImageSize);
    return {from, std::max(from, to)};
}

}  // namespace

void Session::SetWatchForChanges(bool on) {
    watch_ = on;
    StopWatchRead();
    if (on)
        timers_->watch->Start(timing::kWatchPage);
    else
        timers_->watch->Stop();
}

void Session::StopWatchRead() {
    watchAsked_.reset();
    watchImage_.reset();
}

void Session::OnWatchTimer() {
    timers_->watch->Start(timing::kWatchPage);
    const Millis now = scheduler_.Now();
    if (!watch_ || !online_ || !HasUnit() || transfer_ || outstanding_ || !IsLevelPolling()) {
        StopWatchRead();
        return;
    }
    if (now - lastEditAt_ < timing::kWatchQuiet) {
        StopWatchRead();
        return;
    }
    // An answer lost on the way: ask again after a few ticks.
    if (watchAsked_ && now - watchAskedAt_ < 4 * timing::kWatchPage) return;
    AskWatchPage(watchAsked_ ? *watchAsked_ : watchNext_);
}

void Session::AskWatchPage(int page) {
    watchAsked_ = page;
    watchAskedAt_ = scheduler_.Now();
    SendCommand(CM_MCS_CMD(unitId_, code::ReadLivePage, static_cast<unsigned>(page)), kKeep);
}

bool Session::OnWatchPage(const Command& reply) {
    if (!watchAsked_ || reply.data.size() < 1 + kPageSize || reply.data[0] != *watchAsked_) return false;
    const int page = reply.data[0];
    watchAsked_.reset();
    // An edit went out after the page was asked for: the page may not show it yet.
    if (lastEditAt_ >= watchAskedAt_ || transfer_) {
        watchImage_.reset();
        return true;
    }
    const auto [from, to] = LiveBytesOf(page);
    const ByteView read = ByteView(reply.data).subspan(1 + from - static_cast<std::size_t>(page) * kPageSize, to - from);
    const Image& model = model_.image();
    if (!watchImage_) {
        if (std::equal(read.begin(), read.end(), model.begin() + static_cast<std::ptrdiff_t>(from))) {
            watchNext_ = (page + 1) % static_cast<int>(kPageCount);
            return true;
        }
        // A difference: the whole live image is read before anything is said, so that the
        // view compares complete settings.
        watchImage_ = std::make_unique<Image>(model);
        std::copy(read.begin(), read.end(), watchImage_->begin() + static_cast<std::ptrdiff_t>(from));
        AskWatchPage(page == 0 ? 1 : 0);
        return true;
    }
    std::copy(read.begin(), read.end(), watchImage_->begin() + static_cast<std::ptrdiff_t>(from));
    // The pages in order from 0, leaving out the one that started the read.
    int next = page + 1;
    if (next == watchNext_) ++next;
    if (next < static_cast<int>(kPageCount)) {
        AskWatchPage(next);
        return true;
    }
    const std::unique_ptr<Image> unit = std::move(watchImage_);
    watchNext_ = 0;
    if (*unit != model) view_.UnitChanged(*unit);
    return true;
}

}  // namespace merida
