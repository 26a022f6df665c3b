#pragma once
// Report lengths from a HID report descriptor, counted the way HID capabilities state
// them: the longest report of each kind in bytes, plus one byte for the report ID (which
// is sent as 0 by a device without numbered reports).

#include <cstddef>
#include <optional>

#include "protocol/Command.h"

namespace merida {

struct HidReportLengths {
    std::size_t input = 0;   // 0 when the device has no input report
    std::size_t output = 0;  // 0 when the device has no output report
    bool numbered = false;   // the descriptor declares report IDs
};

// nullopt for a descriptor that is cut off inside an item or declares absurd sizes.
std::optional<HidReportLengths> ParseReportDescriptor(ByteView descriptor);

}  // namespace merida
