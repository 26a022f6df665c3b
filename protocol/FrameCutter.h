#pragma once
// Cuts frames out of a received byte stream by the length byte.
//
// Rules: while empty, anything but DLE is skipped; after the DLE, anything but STX is
// skipped (the DLE stays); every other byte is collected. The frame is complete when the
// buffer holds at least `minimumCheck` bytes (9; the serial link checks from 5) and its
// length equals N + 8.
//
// A complete frame is handed on only when it ends in 10 03 and its check byte is the XOR
// of the bytes before it. A frame start with a bogus length byte (noise, a frame cut short)
// otherwise swallows the genuine frames after it until that length is reached: a complete
// frame that fails either test is rejected, and its bytes from the second on are scanned
// again, so every genuine frame among them is still found.
//
// Bounded memory: a collected frame whose length has passed N + 8 without matching can
// never complete (this happens only for N = 0 when checking from 9 bytes). It is dropped at
// once and its bytes from the second on are scanned again in the same way. The bytes held
// (the frame being collected and those waiting to be scanned again) never exceed
// kMaxFrameSize + 1 whatever the stream holds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "protocol/Command.h"

namespace merida {

class FrameCutter {
public:
    enum class Form { Standard, Serial };
    explicit FrameCutter(Form form = Form::Standard)
        : minimumCheck_(form == Form::Serial ? 5 : kMinFrameSize) {}

    // Feeds bytes and calls onFrame(ByteView) for each complete frame, in order; the view
    // is valid during the call. onFrame may return bool: false stops the feed (the link
    // was closed, or its owner destroyed along with this cutter: nothing of it is touched
    // after such a call); the bytes not yet scanned are then forgotten, as the next feed
    // starts its own scan.
    template <class OnFrame>
    void Feed(ByteView bytes, OnFrame&& onFrame) {
        for (const auto b : bytes) {
            rescan_[0] = b;
            rescanSize_ = 1;
            while (rescanSize_ > 0) {
                if (!Step(rescan_[--rescanSize_])) continue;
                const ByteView frame{buffer_.data(), completeSize_};
                if constexpr (std::is_same_v<std::invoke_result_t<OnFrame&, ByteView>, bool>) {
                    if (!onFrame(frame)) return;
                } else {
                    onFrame(frame);
                }
            }
        }
    }

    std::size_t Pending() const { return size_; }  // bytes of a partial frame held
    std::size_t Dropped() const { return dropped_; }  // starts dropped as impossible
    std::size_t Rejected() const { return rejected_; }  // complete frames failing 10 03 or the check byte
    void Clear() {
        size_ = 0;
        completeSize_ = 0;
        rescanSize_ = 0;
    }

private:
    // Takes one byte; true when it completed a frame that passed, shown by buffer_ and
    // completeSize_ until the next Step.
    bool Step(std::uint8_t byte);
    // Puts the held bytes from the second on back to be scanned before anything else.
    void ScanAgainFromSecondByte();

    std::size_t minimumCheck_;
    std::array<std::uint8_t, kMaxFrameSize> buffer_{};
    std::size_t size_ = 0;
    std::size_t completeSize_ = 0;
    // Bytes still to be scanned, the next one last.
    std::array<std::uint8_t, kMaxFrameSize + 1> rescan_{};
    std::size_t rescanSize_ = 0;
    std::size_t dropped_ = 0;
    std::size_t rejected_ = 0;
};

}  // namespace merida
