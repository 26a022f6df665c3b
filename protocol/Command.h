#pragma once
// One command to the unit or one reply from it, and the frame codec.
//
// Frame on the wire (no byte stuffing; the length byte alone finds the end):
//   10 02 | sender | receiver | N = payload + 1 | code | payload... | 10 03 | check
// check = XOR of every byte before it. Multi-byte payload values are little-endian.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace merida {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
// A frame's length is N + kFrameOverhead, N being its length byte (payload + 1).
// The TCP port the unit listens on for the editor's frames.
inline constexpr std::uint16_t kUnitTcpPort = 9761;

inline constexpr std::size_t kFrameOverhead = 8;
inline constexpr std::size_t kMinFrameSize = kFrameOverhead + 1;    // empty payload
inline constexpr std::size_t kMaxFrameSize = kFrameOverhead + 255;  // N is one byte

class Command {
public:
    Command() = default;
    Command(std::uint8_t unitId, std::uint8_t commandCode) : id(unitId), code(commandCode) {}
    // Decodes received bytes. framed: a whole frame (see Decode for the three cases);
    // not framed: the buffer is the payload. A buffer too short for what its length byte
    // promises decodes to the empty command (id 0, code 0), which no handler answers.
    Command(ByteView bytes, bool framed);
    virtual ~Command() = default;
    Command(const Command&) = default;
    Command& operator=(const Command&) = default;
    Command(Command&&) noexcept = default;
    Command& operator=(Command&&) noexcept = default;

    // Decoding of a framed buffer:
    //  - starts 10 02 and ends 10 03 <check>: id = sender byte, code = byte 5,
    //    data = (N - 1) bytes from offset 6;
    //  - either marker pair missing: taken as unframed, code = byte 0, data as above, id 0;
    //  - shorter than 5 + N bytes, or N = 0: nullopt (the frame is dropped).
    // The check byte and the receiver byte are not examined.
    static std::optional<Command> Decode(ByteView frame);

    void AddByte(unsigned value) { data.push_back(static_cast<std::uint8_t>(value & 0xFFu)); }
    void AddWord(unsigned value) {  // low byte first
        AddByte(value);
        AddByte(value >> 8);
    }
    // A plain loop: GCC 12 at -O2 misreads vector::insert after push_back as an
    // out-of-bounds copy (-Warray-bounds), which -Werror turns into a build failure.
    void AddBytes(ByteView bytes) {
        for (std::uint8_t b : bytes) data.push_back(b);
    }

    // Little-endian word at payload offset `at`; 0 when the payload is too short.
    std::uint16_t WordAt(std::size_t at) const;

    bool operator==(const Command& other) const {
        return id == other.id && code == other.code && data == other.data;
    }

    std::uint8_t id = 0;
    std::uint8_t code = 0;
    Bytes data;
};

// framed: the whole frame as sent by the editor (sender 0x00, receiver = cmd.id);
// not framed: the payload bytes alone.
Bytes MakeFrame(const Command& cmd, bool framed = true);

// XOR of all bytes.
std::uint8_t XorOf(ByteView bytes);

// The generic command: code with zero, one or two payload bytes (each cut to 8 bits).
class CM_MCS_CMD : public Command {
public:
    CM_MCS_CMD(std::uint8_t unitId, std::uint8_t commandCode) : Command(unitId, commandCode) {}
    CM_MCS_CMD(std::uint8_t unitId, std::uint8_t commandCode, unsigned b) : Command(unitId, commandCode) {
        AddByte(b);
    }
    CM_MCS_CMD(std::uint8_t unitId, std::uint8_t commandCode, unsigned b1, unsigned b2)
        : Command(unitId, commandCode) {
        AddByte(b1);
        AddByte(b2);
    }
};

}  // namespace merida
