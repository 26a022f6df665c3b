#pragma once
// Cuts frames out of a received byte stream by the length byte.
//
// Rules: while empty, anything but DLE is skipped; after the DLE, anything but STX is
// skipped (the DLE stays); every other byte is collected. The frame is complete when the
// buffer holds at least `minimumCheck` bytes (9; the serial link checks from 5) and its
// length equals N + 8.
//
// Bounded memory: a collected frame whose length has passed N + 8 without matching can
// never complete (this happens only for N = 0 when checking from 9 bytes). It is dropped at
// once and collection starts again from the next DLE, so the buffer never exceeds
// kMaxFrameSize bytes whatever the stream holds.

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/LCmd.h"

namespace merida {

class FrameCutter {
public:
    enum class Form { Standard, Serial };
    explicit FrameCutter(Form form = Form::Standard)
        : minimumCheck_(form == Form::Serial ? 5 : kMinFrameSize) {}

    // Feeds one byte; returns true when it completed a frame, which Frame() then shows
    // until the next Push or Clear.
    bool Push(std::uint8_t byte);

    // Feeds bytes and calls onFrame(ByteView) for each complete frame, in order.
    template <class OnFrame>
    void Feed(ByteView bytes, OnFrame&& onFrame) {
        for (auto b : bytes)
            if (Push(b)) onFrame(Frame());
    }

    ByteView Frame() const { return {buffer_.data(), completeSize_}; }
    std::size_t Pending() const { return size_; }  // bytes of a partial frame held
    std::size_t Dropped() const { return dropped_; }  // frames dropped as impossible
    void Clear() { size_ = 0; completeSize_ = 0; }

private:
    std::size_t minimumCheck_;
    std::array<std::uint8_t, kMaxFrameSize> buffer_{};
    std::size_t size_ = 0;
    std::size_t completeSize_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace merida
