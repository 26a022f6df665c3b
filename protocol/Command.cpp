/*
 * Builds wire frames from commands and decodes received frames back into commands, using an XOR
 * check byte and little-endian payload words.
 */
#include "protocol/Command.h"

namespace merida {

std::uint8_t XorOf(ByteView bytes) {
    std::uint8_t x = 0;
    for (auto b : bytes) x ^= b;
    return x;
}

// Unframed output is just the payload. Framed output has six header bytes, the payload, DLE ETX
// and an XOR over everything before it: 8 bytes of overhead. A 3-byte gain payload makes an
// 11-byte frame with length byte 4.
Bytes MakeFrame(const Command& cmd, bool framed) {
    if (!framed) return cmd.data;
    Bytes out;
    out.reserve(cmd.data.size() + kFrameOverhead);
    out.push_back(kDle);
    out.push_back(kStx);
    out.push_back(0x00);
    out.push_back(cmd.id);
    out.push_back(static_cast<std::uint8_t>(cmd.data.size() + 1));
    out.push_back(cmd.code);
    out.insert(out.end(), cmd.data.begin(), cmd.data.end());
    out.push_back(kDle);
    out.push_back(kEtx);
    out.push_back(XorOf(out));
    return out;
}

// The payload ends at offset 6 + (n − 1) = 5 + n, which is why the frame must be at least 5 + n
// bytes long. The end markers are checked at the buffer's real end, not at the end n implies, so
// trailing bytes make a frame read as unframed.
std::optional<Command> Command::Decode(ByteView frame) {
    if (frame.size() < 6) return std::nullopt;
    const std::size_t n = frame[4];
    if (n == 0 || frame.size() < 5 + n) return std::nullopt;
    const std::size_t size = frame.size();
    const bool marked = frame[0] == kDle && frame[1] == kStx && frame[size - 3] == kDle &&
                        frame[size - 2] == kEtx;
    Command cmd;
    if (marked) {
        cmd.id = frame[2];
        cmd.code = frame[5];
    } else {
        cmd.code = frame[0];
    }
    cmd.data.assign(frame.begin() + 6, frame.begin() + 6 + static_cast<std::ptrdiff_t>(n - 1));
    return cmd;
}

Command::Command(ByteView bytes, bool framed) {
    if (!framed) {
        data.assign(bytes.begin(), bytes.end());
        return;
    }
    if (auto decoded = Decode(bytes)) *this = std::move(*decoded);
}

// Both bytes must lie inside the payload; a word starting at the last byte reads as 0.
std::uint16_t Command::WordAt(std::size_t at) const {
    if (at + 1 >= data.size()) return 0;
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

}  // namespace merida
