#pragma once
// The virtual unit's USB side as reports: one frame per report, from the report's start.
//
// Reports have a fixed length: a report ID byte (always 0; the unit has no numbered
// reports) and kHidReportDataSize data bytes. A frame shorter than that is followed by
// zero padding; a longer one (only an identity text of more than 56 characters comes
// near) continues in the next reports. Noise bytes of the --garbage fault travel in
// reports of their own, so a frame still starts at data byte 0 of its report.

#include <cstddef>
#include <vector>

#include "protocol/Command.h"

namespace merida::sim {

inline constexpr std::size_t kHidReportDataSize = 64;
inline constexpr std::size_t kHidReportLength = 1 + kHidReportDataSize;  // with the report ID

// The frame an output report carries (its data bytes, without the report ID): the bytes
// its length byte announces, at most the whole report. Empty when the report does not
// start with DLE STX or is too short to hold a length byte.
ByteView FrameOfReport(ByteView reportData);

// What the unit sends back, cut into input reports' data bytes (kHidReportDataSize each,
// without the report ID): each frame from the start of a report, noise runs in reports of
// their own.
std::vector<Bytes> SplitIntoReports(ByteView bytes);

}  // namespace merida::sim
