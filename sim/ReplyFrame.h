#pragma once
// Frames as the unit sends them: the unit's ID in the sender byte, 0x00 (the editor) in the
// receiver byte, then the usual length, code, payload, DLE ETX and XOR check byte.

#include <cstdint>

#include "protocol/Command.h"

namespace merida::sim {

// The longest payload a frame can carry: its length byte counts the code as well.
inline constexpr std::size_t kMaxPayload = 254;

// payload.size() must not exceed kMaxPayload (asserted by callers; longer is cut).
Bytes MakeReplyFrame(std::uint8_t unitId, std::uint8_t code, ByteView payload = {});

// What a received frame is, before its command is looked at. The frame cutter already
// guarantees 10 02 at the start and a length that matches byte 4.
enum class FrameCheck : std::uint8_t {
    Ok,
    BadTrailer,  // no 10 03 before the check byte
    BadCheck,    // check byte is not the XOR of the bytes before it
};
FrameCheck CheckFrame(ByteView frame);

}  // namespace merida::sim
