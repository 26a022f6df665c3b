// The frame cutter and Command::Decode on any byte stream, in both cutter forms.
// Checks: memory stays within one frame, every cut frame is as long as its length byte
// says, decoding a cut frame keeps the payload, and a re-framed command decodes the same.
// The traffic log line of the same bytes hides lock codes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "link/engine/TrafficLog.h"
#include "protocol/FrameCutter.h"
#include "protocol/Command.h"

using namespace merida;

namespace {

void CheckFrame(ByteView frame, const FrameCutter& cutter) {
    FUZZ_CHECK(frame.size() >= 8 && frame.size() <= kMaxFrameSize);
    FUZZ_CHECK(frame[0] == kDle && frame[1] == kStx);
    FUZZ_CHECK(frame.size() == std::size_t{frame[4]} + kFrameOverhead);
    FUZZ_CHECK(frame[frame.size() - 3] == kDle && frame[frame.size() - 2] == kEtx);
    FUZZ_CHECK(cutter.Pending() == 0);
    const auto cmd = Command::Decode(frame);
    if (frame[4] == 0) {
        FUZZ_CHECK(!cmd);
        return;
    }
    FUZZ_CHECK(cmd.has_value());
    FUZZ_CHECK(cmd->data.size() == std::size_t{frame[4]} - 1);
    // Framed again (as the editor frames it), the command decodes to the same code and data.
    const Bytes again = MakeFrame(*cmd, true);
    FUZZ_CHECK(again.size() == frame.size());
    const auto back = Command::Decode(again);
    FUZZ_CHECK(back && back->code == cmd->code && back->data == cmd->data);
    FUZZ_CHECK(Command(again, true) == *back);
}

// The traffic log of any bytes: three characters a byte, and the lock code of a lock or
// unlock command (0x2F: payload bytes 0-3; 0x2D: bytes 1-4) and the check byte that would
// give away their XOR never in the clear.
void CheckTrafficLine(ByteView bytes) {
    constexpr std::string_view kPrefix = "NET W ";
    for (const auto direction : {TrafficDirection::Sent, TrafficDirection::Received}) {
        const std::string line = FormatTrafficLine(kPrefix, bytes, direction);
        FUZZ_CHECK(line.size() == kPrefix.size() + 3 * bytes.size());
        if (direction != TrafficDirection::Sent || bytes.size() < 6 || bytes[0] != kDle || bytes[1] != kStx) continue;
        std::size_t first = 0;
        if (bytes[5] == 0x2F) first = 6;
        if (bytes[5] == 0x2D) first = 7;
        if (first == 0) continue;
        const auto hidden = [&](std::size_t i) { return line.compare(kPrefix.size() + 3 * i, 2, "**") == 0; };
        for (std::size_t i = first; i < first + 4 && i < bytes.size(); ++i) FUZZ_CHECK(hidden(i));
        if (bytes.size() >= kMinFrameSize && bytes.size() == std::size_t{bytes[4]} + kFrameOverhead)
            FUZZ_CHECK(hidden(bytes.size() - 1));
    }
    const ByteView first = UpToFrameLength(bytes);
    FUZZ_CHECK(first.data() == bytes.data() && first.size() <= bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView all(data, size);

    // The whole input as one buffer, framed and not framed.
    if (const auto cmd = Command::Decode(all)) {
        FUZZ_CHECK(all.size() >= 5 + std::size_t{all[4]});
        FUZZ_CHECK(cmd->data.size() + 1 == all[4]);
        (void)cmd->WordAt(cmd->data.size());
        (void)cmd->WordAt(cmd->data.size() - 1);
    }
    CheckTrafficLine(all);
    const Command raw(all, false);
    FUZZ_CHECK(raw.data.size() == size);
    FUZZ_CHECK(MakeFrame(raw, false) == raw.data);

    for (const auto form : {FrameCutter::Form::Standard, FrameCutter::Form::Serial}) {
        FrameCutter cutter(form);
        std::size_t frames = 0;
        cutter.Feed(all, [&](ByteView frame) {
            ++frames;
            CheckFrame(frame, cutter);
        });
        FUZZ_CHECK(cutter.Pending() < kMaxFrameSize);
        FUZZ_CHECK(frames <= size / 8);
        // Byte by byte gives the same frames as one buffer.
        FrameCutter single(form);
        std::size_t again = 0;
        for (const std::uint8_t b : all) {
            single.Feed(ByteView(&b, 1), [&](ByteView frame) {
                ++again;
                FUZZ_CHECK(frame.size() == std::size_t{frame[4]} + kFrameOverhead);
            });
            FUZZ_CHECK(single.Pending() < kMaxFrameSize);
        }
        FUZZ_CHECK(again == frames);
        FUZZ_CHECK(single.Dropped() == cutter.Dropped());
        FUZZ_CHECK(single.Rejected() == cutter.Rejected());
        FUZZ_CHECK(single.CheckByteWrong() == cutter.CheckByteWrong());
        FUZZ_CHECK(single.BogusStartsDropped() == cutter.BogusStartsDropped());
    }
    return 0;
}
