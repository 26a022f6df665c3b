#include "protocol/FrameCutter.h"

namespace merida {

void FrameCutter::ScanAgainFromSecondByte() {
    // The held bytes came before every byte still waiting on the stack, so they go on top.
    // The stack and the buffer together never hold more than kMaxFrameSize + 1 bytes: a
    // byte moves from one to the other, and a rescan puts back one byte fewer than it takes.
    for (std::size_t i = size_; i-- > 1;) rescan_[rescanSize_++] = buffer_[i];
    size_ = 0;
}

bool FrameCutter::InnerFrameEndsHere() {
    // The byte taken last must be a check byte after 10 03; the shortest frame is 9 bytes.
    const std::size_t end = size_;
    if (end < 1 + kMinFrameSize || buffer_[end - 3] != kDle || buffer_[end - 2] != kEtx) return false;
    // The longest candidate first: the first 10 02 after the start whose frame fits.
    for (std::size_t at = 1; at + kMinFrameSize <= end; ++at) {
        if (buffer_[at] != kDle || buffer_[at + 1] != kStx) continue;
        const std::size_t length = end - at;
        if (std::size_t{buffer_[at + 4]} + kFrameOverhead != length) continue;
        if (XorOf(ByteView(buffer_.data() + at, length - 1)) != buffer_[end - 1]) continue;
        completeAt_ = at;
        completeSize_ = length;
        return true;
    }
    return false;
}

bool FrameCutter::Step(std::uint8_t byte) {
    completeAt_ = 0;
    completeSize_ = 0;
    if (size_ == 0 && byte != kDle) return false;
    if (size_ == 1 && byte != kStx) return false;
    buffer_[size_++] = byte;
    if (size_ < 5) return false;
    const std::size_t expected = std::size_t{buffer_[4]} + kFrameOverhead;
    if (size_ >= minimumCheck_ && size_ == expected) {
        const std::size_t n = size_;
        if (buffer_[n - 3] == kDle && buffer_[n - 2] == kEtx) {
            if (XorOf(ByteView(buffer_.data(), n - 1)) != buffer_[n - 1]) ++checkWrong_;
            completeSize_ = n;
            size_ = 0;
            return true;
        }
        ++rejected_;
        ScanAgainFromSecondByte();
        return false;
    }
    if (size_ >= minimumCheck_ && size_ > expected) {
        // The bytes after the bogus start may hold the start of a genuine frame (its DLE
        // may even be the byte that pushed the length over).
        ++dropped_;
        ScanAgainFromSecondByte();
        return false;
    }
    if (size_ < expected && InnerFrameEndsHere()) {
        // The frame being collected cannot be one: a checked frame began inside it and
        // ended first. What came before that frame is noise.
        ++bogusDropped_;
        size_ = 0;
        return true;
    }
    return false;
}

}  // namespace merida
