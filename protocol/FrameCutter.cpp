#include "protocol/FrameCutter.h"

namespace merida {

bool FrameCutter::Push(std::uint8_t byte) {
    completeSize_ = 0;
    if (size_ == 0 && byte != kDle) return false;
    if (size_ == 1 && byte != kStx) return false;
    buffer_[size_++] = byte;
    if (size_ < 5) return false;
    const std::size_t expected = std::size_t{buffer_[4]} + kFrameOverhead;
    if (size_ >= minimumCheck_ && size_ == expected) {
        completeSize_ = size_;
        size_ = 0;
        return true;
    }
    if (size_ >= minimumCheck_ && size_ > expected) {
        ++dropped_;
        size_ = 0;
    }
    return false;
}

}  // namespace merida
