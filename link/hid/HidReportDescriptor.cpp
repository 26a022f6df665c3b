/*
 * Walks a HID report descriptor item by item, tracking the global Report Size, Report Count and
 * Report ID, with Push and Pop. Each Input or Output main item adds size times count bits to a
 * per-ID total. At the end, the largest total of each kind is rounded up to bytes and one ID byte
 * is added. A cut-off item or an absurd total gives nullopt.
 */
#include "link/hid/HidReportDescriptor.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace merida {

namespace {

// Only the global items that affect report lengths are tracked; every other global is ignored.
struct Globals {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

enum : std::uint8_t {
    kTypeMain = 0,
    kTypeGlobal = 1,
    kTagInput = 0x8,
    kTagOutput = 0x9,
    kTagReportSize = 0x7,
    kTagReportId = 0x8,
    kTagReportCount = 0x9,
    kTagPush = 0xA,
    kTagPop = 0xB,
};

// A report longer than this is not a report (HID reports are at most a few kilobytes).
constexpr std::uint64_t kMaxReportBits = 8ULL * 65536;

}  // namespace

std::optional<HidReportLengths> ParseReportDescriptor(ByteView d) {
    Globals g;
    std::vector<Globals> stack;
    // Bits per report ID, for input (0) and output (1).
    std::array<std::map<std::uint32_t, std::uint64_t>, 2> bits;
    HidReportLengths out;

    std::size_t i = 0;
    while (i < d.size()) {
        const std::uint8_t prefix = d[i];
        if (prefix == 0xFE) {  // long item: skipped whole
            // A long item needs its prefix, data size and tag bytes before its data.
            if (i + 2 >= d.size()) return std::nullopt;
            const std::size_t size = d[i + 1];
            i += 3 + size;
            if (i > d.size()) return std::nullopt;
            continue;
        }
        const std::size_t sizeCode = prefix & 0x3u;
        // Size codes 0, 1, 2 and 3 mean 0, 1, 2 and 4 data bytes.
        const std::size_t size = sizeCode == 3 ? 4 : sizeCode;
        if (i + 1 + size > d.size()) return std::nullopt;
        std::uint32_t value = 0;
        // Little-endian and unsigned: data bytes 0x40 0x00 give 64.
        for (std::size_t k = 0; k < size; ++k) value |= std::uint32_t{d[i + 1 + k]} << (8 * k);
        const std::uint8_t type = (prefix >> 2) & 0x3u;
        const std::uint8_t tag = prefix >> 4;
        i += 1 + size;

        if (type == kTypeGlobal) {
            switch (tag) {
            case kTagReportSize: g.reportSize = value; break;
            case kTagReportCount: g.reportCount = value; break;
            case kTagReportId:
                g.reportId = value;
                // Any Report ID item marks the device as numbered, whatever its value.
                out.numbered = true;
                break;
            case kTagPush: stack.push_back(g); break;
            case kTagPop:
                // A Pop without a matching Push is ignored.
                if (!stack.empty()) {
                    g = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        } else if (type == kTypeMain && (tag == kTagInput || tag == kTagOutput)) {
            // Both item types have the same place in the global state, so Feature items and all
            // other main items are not counted.
            auto& total = bits[tag == kTagInput ? 0 : 1][g.reportId];
            total += std::uint64_t{g.reportSize} * g.reportCount;
            // Checked after every addition: the previous total is at most 2^19 and one 32-bit by
            // 32-bit product fits in 64 bits, so the sum cannot wrap.
            if (total > kMaxReportBits) return std::nullopt;
        }
    }
    auto longest = [](const std::map<std::uint32_t, std::uint64_t>& m) -> std::size_t {
        std::uint64_t most = 0;
        for (const auto& [id, b] : m) most = std::max(most, b);
        // Example: size 8 and count 63 give 504 bits, so 63 bytes plus one ID byte make 64; 9 bits
        // give 2 + 1 = 3. No bits give 0.
        return most == 0 ? 0 : static_cast<std::size_t>((most + 7) / 8) + 1;
    };
    out.input = longest(bits[0]);
    out.output = longest(bits[1]);
    return out;
}

}  // namespace merida
