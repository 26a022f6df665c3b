/*
 * Builds outgoing reply frames and checks the trailer and XOR byte of received ones.
 */
#include "sim/ReplyFrame.h"

#include <algorithm>

namespace merida::sim {

Bytes MakeReplyFrame(std::uint8_t unitId, std::uint8_t code, ByteView payload) {
    const std::size_t size = std::min(payload.size(), kMaxPayload);
    Bytes out;
    out.reserve(size + kFrameOverhead);
    out.push_back(kDle);
    out.push_back(kStx);
    out.push_back(unitId);
    out.push_back(0x00);
    // The length byte counts the code plus the payload; cutting the payload to kMaxPayload keeps
    // it at most 255.
    out.push_back(static_cast<std::uint8_t>(size + 1));
    out.push_back(code);
    out.insert(out.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(size));
    out.push_back(kDle);
    out.push_back(kEtx);
    // The check byte is the XOR of every byte before it, DLE STX included.
    out.push_back(XorOf(out));
    return out;
}

FrameCheck CheckFrame(ByteView frame) {
    if (frame.size() < kMinFrameSize) return FrameCheck::BadTrailer;
    const std::size_t n = frame.size();
    if (frame[n - 3] != kDle || frame[n - 2] != kEtx) return FrameCheck::BadTrailer;
    if (XorOf(frame.first(n - 1)) != frame[n - 1]) return FrameCheck::BadCheck;
    return FrameCheck::Ok;
}

}  // namespace merida::sim
