// The USB side's byte parsers: a HID report descriptor as a device states it (read when the
// editor claims the unit), the virtual unit's view of an output report, and its cutting of
// replies into input reports. Checks: cut-off or absurd descriptors are refused and never
// read past their end, report lengths stay within what a report can be, every input report
// is whole and the reports carry the reply bytes in order.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "link/hid/HidReportDescriptor.h"
#include "sim/HidReports.h"

using namespace merida;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView bytes(data, size);

    if (const auto lengths = ParseReportDescriptor(bytes)) {
        // 64 KiB of report plus the report ID byte at most.
        FUZZ_CHECK(lengths->input <= 65536 + 1 && lengths->output <= 65536 + 1);
        FUZZ_CHECK(lengths->input != 1 && lengths->output != 1);  // a report ID alone is no report
    }

    const ByteView frame = sim::FrameOfReport(bytes);
    if (!frame.empty()) {
        FUZZ_CHECK(frame.data() == bytes.data() && frame.size() <= bytes.size());
        FUZZ_CHECK(frame.size() <= kMaxFrameSize);
    }

    const auto reports = sim::SplitIntoReports(bytes);
    FUZZ_CHECK(reports.size() <= size);
    std::size_t carried = 0;
    for (const Bytes& report : reports) {
        FUZZ_CHECK(report.size() == sim::kHidReportDataSize);
        carried += report.size();
    }
    FUZZ_CHECK(carried >= size);
    // Without padding in between, the reports hold the input bytes in order.
    Bytes joined;
    for (const Bytes& report : reports) joined.insert(joined.end(), report.begin(), report.end());
    std::size_t at = 0;
    for (const std::uint8_t b : joined) {
        if (at < size && b == bytes[at]) ++at;
    }
    FUZZ_CHECK(at == size);
    return 0;
}
