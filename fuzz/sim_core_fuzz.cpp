// The virtual unit fed any byte stream, in any split: raw bytes mixed with well-formed
// frames of any code and payload (random bytes alone would rarely pass the check byte),
// under any fault plan, locked or not. Checks: at most one reply per received frame and so
// output bounded by the input; every reply is a whole, correct frame; the unit's state
// stays in range.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "protocol/FrameCutter.h"
#include "sim/ReplyFrame.h"
#include "sim/UnitCore.h"

using namespace merida;

namespace {

// The longest noise run the garbage fault puts before a reply.
constexpr std::size_t kMaxNoise = 7;

void CheckOutput(const sim::UnitSession::Output& out, std::uint64_t frames, const sim::UnitCore& unit, bool wrongId) {
    FUZZ_CHECK(out.bytes.size() <= frames * (kMaxFrameSize + kMaxNoise));
    FrameCutter cutter;
    std::uint64_t replies = 0;
    cutter.Feed(out.bytes, [&](ByteView reply) {
        ++replies;
        FUZZ_CHECK(sim::CheckFrame(reply) == sim::FrameCheck::Ok);
        FUZZ_CHECK(reply[3] == 0x00);
        if (!wrongId) FUZZ_CHECK(reply[2] == unit.UnitId());
    });
    FUZZ_CHECK(replies <= frames);
    FUZZ_CHECK(cutter.Pending() == 0);
    FUZZ_CHECK(unit.CurrentPreset() >= 0 && unit.CurrentPreset() <= sim::kMemoryCount);
    FUZZ_CHECK(unit.SelectedMemory() >= 1 && unit.SelectedMemory() <= sim::kMemoryCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);

    sim::UnitConfig config;
    const std::uint8_t setup = in.Byte();
    if (setup & 0x01) config.lockCode = sim::LockCode{in.Byte(), in.Byte(), in.Byte(), in.Byte()};
    if (setup & 0x02) config.unitId = static_cast<std::uint8_t>(1 + in.Below(253));
    sim::FaultPlan faults;
    faults.wrongId = (setup & 0x04) != 0;
    faults.garbage = (setup & 0x08) != 0;
    faults.dropEvery = (setup >> 4) & 0x03;
    faults.disconnectAfter = (setup & 0x40) ? in.Below(40) : 0;
    faults.silent = (setup & 0x80) != 0 && (setup & 0x30) == 0x30;

    sim::UnitCore unit(config);
    std::size_t logLines = 0;
    if (setup & 0x20) unit.SetLogSink([&logLines](std::string_view line) {
        ++logLines;
        FUZZ_CHECK(!line.empty());
    });
    sim::UnitSession session(unit, faults);

    Bytes stream;
    while (!in.Empty()) {
        const std::uint8_t op = in.Byte();
        if ((op & 0x03) == 0) {
            const ByteView raw = in.Run(80);
            stream.insert(stream.end(), raw.begin(), raw.end());
        } else {
            // A frame for this unit (or now and then another), of any code and payload.
            Command cmd((op & 0x04) ? in.Byte() : unit.UnitId(), in.Byte());
            cmd.AddBytes(in.Run(sim::kMaxPayload));
            Bytes frame = MakeFrame(cmd, true);
            if ((op & 0x18) == 0x18) frame.back() ^= 0x5A;
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        if (op & 0x80) continue;  // more bytes before the unit reads any
        // Hand the stream over in two parts at any split.
        const std::size_t split = stream.empty() ? 0 : in.Byte() % (stream.size() + 1);
        for (const ByteView part : {ByteView(stream).first(split), ByteView(stream).subspan(split)}) {
            const std::uint64_t before = session.FramesReceived();
            const auto out = session.Feed(part);
            CheckOutput(out, session.FramesReceived() - before, unit, faults.wrongId);
            if (out.close) session.Reset();  // the peer connects again
        }
        stream.clear();
    }
    (void)logLines;
    return 0;
}
