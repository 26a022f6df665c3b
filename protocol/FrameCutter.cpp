#include "protocol/FrameCutter.h"

#include <algorithm>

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
        // The bytes after the bogus start may hold the start of a genuine frame (its DLE
        // may even be the byte that pushed the length over), so scan them again rather than
        // throwing them away. They are fewer than kMinFrameSize, so none of them can
        // complete a frame or overflow again: this recursion is one level deep.
        ++dropped_;
        std::array<std::uint8_t, kMaxFrameSize> rest{};
        const std::size_t restSize = size_ - 1;
        std::copy_n(buffer_.begin() + 1, restSize, rest.begin());
        size_ = 0;
        for (std::size_t i = 0; i < restSize; ++i) Push(rest[i]);
    }
    return false;
}

}  // namespace merida
