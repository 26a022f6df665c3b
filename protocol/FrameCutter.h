#pragma once
// Cuts frames out of a received byte stream by the length byte.
//
// Rules: while empty, anything but DLE is skipped; after the DLE, anything but STX is
// skipped (the DLE stays); every other byte is collected. The frame is complete when the
// buffer holds at least `minimumCheck` bytes (9; the serial link checks from 5) and its
// length equals N + 8.
//
// A complete frame that ends in 10 03 is handed on whatever its check byte says: the unit
// is documented never to have a reply refused for its checksum, so a frame with a wrong
// check byte is accepted (and counted, CheckByteWrong). A complete frame without 10 03 is
// rejected, and its bytes from the second on are scanned again, so every genuine frame
// among them is still found.
//
// Noise that reads 10 02 with a bogus length byte (10 02 01 00 FF claims 263 bytes) would
// otherwise swallow every reply after it until that length is reached, and the unit sends
// one reply per request, so that can take the whole link down. While a frame is being
// collected, every byte is therefore also tried as the last byte of a frame that starts at
// a later 10 02 of the buffer: when one such frame is complete, ends in 10 03 and its
// check byte is right, it is handed on and everything collected before it is dropped as
// noise (BogusStartsDropped). This is the one place the check byte decides anything: it
// tells a frame that merely happens to fit from one that was sent.
// The price: a genuine frame whose payload holds a complete frame with a right check byte
// ending before its own end is cut at that inner frame and lost. Reply payloads (image
// pages, names, levels) would have to carry DLE STX, a fitting length, DLE ETX and the
// XOR of all that in the right places; for such data the request is simply asked again
// and fails the same way, it never yields a wrong answer.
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
                const ByteView frame{buffer_.data() + completeAt_, completeSize_};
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
    std::size_t Rejected() const { return rejected_; }  // complete frames without 10 03
    // Frames handed on although their check byte is wrong.
    std::size_t CheckByteWrong() const { return checkWrong_; }
    // Frame starts dropped because a frame with a right check byte began inside them.
    std::size_t BogusStartsDropped() const { return bogusDropped_; }
    void Clear() {
        size_ = 0;
        completeSize_ = 0;
        rescanSize_ = 0;
    }

private:
    // Takes one byte; true when it completed a frame that is handed on, shown by buffer_
    // from completeAt_ on, completeSize_ bytes, until the next Step.
    bool Step(std::uint8_t byte);
    // Whether a frame starting at a later 10 02 of the buffer ends with the byte taken last
    // and passes both tests; sets completeAt_ and completeSize_ to the first such frame.
    bool InnerFrameEndsHere();
    // Puts the held bytes from the second on back to be scanned before anything else.
    void ScanAgainFromSecondByte();

    std::size_t minimumCheck_;
    std::array<std::uint8_t, kMaxFrameSize> buffer_{};
    std::size_t size_ = 0;
    std::size_t completeAt_ = 0;
    std::size_t completeSize_ = 0;
    // Bytes still to be scanned, the next one last.
    std::array<std::uint8_t, kMaxFrameSize + 1> rescan_{};
    std::size_t rescanSize_ = 0;
    std::size_t dropped_ = 0;
    std::size_t rejected_ = 0;
    std::size_t checkWrong_ = 0;
    std::size_t bogusDropped_ = 0;
};

}  // namespace merida
