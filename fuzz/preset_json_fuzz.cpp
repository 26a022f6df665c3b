// The preset JSON reader on any text, and the writer and reader together on any image.
// Input starting with 0x00: the rest is an image (preset bytes 2-1435), which must survive
// image -> JSON -> image byte for byte, and which the text report shows; an image whose
// names hold control characters is refused with a message instead (names never take them).
// Any other input is a JSON document: a reader error leaves no image; a document that
// reads is written back and must read to the same image.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "app/cli/PresetDoc.h"
#include "fuzz/FuzzInput.h"
#include "model/PresetFile.h"
#include "protocol/Commands.h"

using namespace merida;

namespace {

// A C0 control character (NUL is the names' padding) or DEL in the preset's or a
// channel's name.
bool ControlInNames(const Image& image) {
    const auto control = [](std::uint8_t b) { return (b > 0 && b < 0x20) || b == 0x7F; };
    const auto any = [&](std::size_t at, std::size_t size) { return std::any_of(image.begin() + static_cast<std::ptrdiff_t>(at), image.begin() + static_cast<std::ptrdiff_t>(at + size), control); };
    if (any(layout::kPresetName, layout::kPresetNameSize)) return true;
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (any(layout::Name(ch), kChannelNameSize)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Image& base = DefaultImage();
    if (size > 0 && data[0] == 0x00) {
        Image image = base;
        std::copy_n(data + 1, std::min(size - 1, kPresetImageBytes), image.begin() + kPresetFirstImageByte);
        std::ostringstream report;  // `preset show` of the same image
        cli::PrintPreset(report, image);
        FUZZ_CHECK(!report.str().empty());
        const std::string text = cli::PresetToJson(image);
        const auto back = cli::PresetFromJson(text, base);
        if (ControlInNames(image)) {
            FUZZ_CHECK(!back.image && !back.error.empty());
            return 0;
        }
        if (!back.image) std::fprintf(stderr, "%s\n", back.error.c_str());
        FUZZ_CHECK(back.image.has_value() && back.error.empty());
        FUZZ_CHECK(*back.image == image);
        return 0;
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = cli::PresetFromJson(text, base);
    if (!read.image) {
        FUZZ_CHECK(!read.error.empty());
        return 0;
    }
    // Bytes outside the preset slice come from the base.
    FUZZ_CHECK(std::equal(base.begin(), base.begin() + kPresetFirstImageByte, read.image->begin()));
    FUZZ_CHECK(std::equal(base.begin() + layout::kTestToneMode, base.end(), read.image->begin() + layout::kTestToneMode));
    const auto again = cli::PresetFromJson(cli::PresetToJson(*read.image), base);
    FUZZ_CHECK(again.image && *again.image == *read.image);
    return 0;
}
