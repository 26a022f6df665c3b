#include "protocol/FrameCutter.h"

namespace merida {

void FrameCutter::ScanAgainFromSecondByte() {
    // The held bytes came before every byte still waiting on the stack, so they go on top.
    // The stack and the buffer together never hold more than kMaxFrameSize + 1 bytes: a
    // byte moves from one to the other, and a rescan puts back one byte fewer than it takes.
    for (std::size_t i = size_; i-- > 1;) rescan_[rescanSize_++] = buffer_[i];
    size_ = 0;
}

bool FrameCutter::Step(std::uint8_t byte) {
    completeSize_ = 0;
    if (size_ == 0 && byte != kDle) return false;
    if (size_ == 1 && byte != kStx) return false;
    buffer_[size_++] = byte;
    if (size_ < 5) return false;
    const std::size_t expected = std::size_t{buffer_[4]} + kFrameOverhead;
    if (size_ >= minimumCheck_ && size_ == expected) {
        const std::size_t n = size_;
        const bool trailer = buffer_[n - 3] == kDle && buffer_[n - 2] == kEtx;
        if (trailer && XorOf(ByteView(buffer_.data(), n - 1)) == buffer_[n - 1]) {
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
    }
    return false;
}

}  // namespace merida
