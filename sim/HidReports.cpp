/*
 * Maps between byte streams and fixed-size HID report data: FrameOfReport reads one frame back out
 * of a report by its length byte, and SplitIntoReports lays outgoing frames and noise runs into
 * zero-padded reports.
 */
#include "sim/HidReports.h"

#include <algorithm>

namespace merida::sim {

ByteView FrameOfReport(ByteView reportData) {
    if (reportData.size() < 5 || reportData[0] != kDle || reportData[1] != kStx) return {};
    const std::size_t length = std::size_t{reportData[4]} + kFrameOverhead;
    return reportData.first(std::min(length, reportData.size()));
}

std::vector<Bytes> SplitIntoReports(ByteView bytes) {
    std::vector<Bytes> reports;
    auto push = [&](ByteView chunk) {
        // A 70-byte frame fills one report and puts its last 6 bytes at the start of a second one,
        // zero-padded to the end.
        for (std::size_t at = 0; at < chunk.size(); at += kHidReportDataSize) {
            Bytes report(kHidReportDataSize, 0x00);
            const std::size_t n = std::min(kHidReportDataSize, chunk.size() - at);
            std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>(at), n, report.begin());
            reports.push_back(std::move(report));
        }
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Noise never holds DLE, so the next DLE STX starts a frame.
        if (bytes[at] == kDle && at + 4 < bytes.size() && bytes[at + 1] == kStx) {
            const std::size_t length = std::min(std::size_t{bytes[at + 4]} + kFrameOverhead, bytes.size() - at);
            push(bytes.subspan(at, length));
            at += length;
            continue;
        }
        // A DLE without STX, or too close to the end to hold a length byte, starts a noise run;
        // end begins one past it, so the loop always advances.
        std::size_t end = at + 1;
        while (end < bytes.size() && bytes[end] != kDle) ++end;
        push(bytes.subspan(at, end - at));
        at = end;
    }
    return reports;
}

}  // namespace merida::sim
