// Starting inputs for the fuzzers, written into <dir>/<target>/: images and documents the
// fuzzer would take long to find on its own (the file mark, a whole valid JSON document).
// Usage: fuzz_seeds DIR

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli/PresetDoc.h"
#include "model/PresetFile.h"
#include "model/UnitFile.h"

using namespace merida;

namespace {

void Write(const std::filesystem::path& dir, const std::string& target, const std::string& name,
           const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(dir / target);
    std::ofstream out(dir / target / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Slice(const Image& image) {
    return {image.begin() + kPresetFirstImageByte, image.begin() + kPresetFirstImageByte + kPresetImageBytes};
}

// A preset with every channel linked to its neighbour, odd slopes and types, some bypasses.
Image Busy() {
    Image image = DefaultImage();
    for (int ch = 0; ch < kChannelCount; ++ch) {
        WriteWord(image, layout::Link(ch), 3u << (SideIndex(ch) & ~1));
        XoverParams x{static_cast<std::uint16_t>(40 + 10 * ch), static_cast<std::uint16_t>(250 - 5 * ch),
                      static_cast<std::uint8_t>(ch + 5), static_cast<std::uint8_t>(20 - ch)};
        x.Write(image, layout::Xover(ch));
        for (int band = 0; band < PeqBandCount(ch); ++band) {
            PeqBand b{static_cast<std::uint16_t>(60 + 20 * band), static_cast<std::uint16_t>(30 * band + ch),
                      static_cast<std::uint8_t>(10 * band), static_cast<std::uint8_t>(band)};
            b.Write(image, layout::Band(ch, band));
        }
        WriteWord(image, layout::PeqBypassMask(ch), 0x0005u << (ch % 3));
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    for (const auto& [name, image] : {std::pair{"default", DefaultImage()}, std::pair{"busy", Busy()}}) {
        const auto slice = Slice(image);
        Write(dir, "preset_file_fuzz", name, slice);
        const auto file = MakePresetFile(image);
        Write(dir, "preset_file_fuzz", std::string(name) + ".prs", {file.begin(), file.end()});
        std::vector<std::uint8_t> tagged{0x00};
        tagged.insert(tagged.end(), slice.begin(), slice.end());
        Write(dir, "preset_json_fuzz", std::string(name) + ".image", tagged);
        const std::string json = cli::PresetToJson(image);
        Write(dir, "preset_json_fuzz", std::string(name) + ".json", {json.begin(), json.end()});
    }
    // A unit file body: memory 1 stored (the busy preset), the rest unused.
    UnitModel unit;
    unit.SetSuppressSending(true);
    const Image busy = Busy();
    std::vector<std::uint8_t> slot{1};
    slot.insert(slot.end(), busy.begin(), busy.end());
    slot[1] = kStoredMarker;
    unit.SetPresetSlot(1, slot);
    unit.MarkPresetInUse(0);
    const auto file = MakeUnitFile(unit);
    Write(dir, "unit_file_fuzz", "one-memory", {file.begin() + kFileMarkSize, file.end()});
    return 0;
}
