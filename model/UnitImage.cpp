/*
 * Builds the factory default image once and converts between channel numbers and their short
 * labels. BuildDefaultImage starts from all-zero bytes and writes each channel's name, PEQ bands,
 * crossover, gain, link word and side-specific blocks through the record types, so any field it
 * skips stays zero. DefaultImage keeps the result for the life of the program.
 */
#include "model/UnitImage.h"

#include <string_view>

namespace merida {
namespace {

// Writes exactly size bytes: text longer than the field is cut, and the rest is zero-filled, e.g.
// "InA" into 8 bytes leaves 5 zeros.
void PutText(Image& image, std::size_t at, std::size_t size, std::string_view text) {
    for (std::size_t i = 0; i < size; ++i)
        image[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

Image BuildDefaultImage() {
    using namespace layout;
    Image image{};
    PutText(image, kPresetName, kPresetNameSize, "Default Preset");

    // One frequency index per band; a list longer than the band count would not compile, and a
    // shorter one would leave zero indices.
    constexpr std::array<std::uint16_t, kInputPeqBands> inFreqs{41, 71, 101, 140, 170, 200, 240, 270};
    constexpr std::array<std::uint16_t, kOutputPeqBands> outFreqs{31, 63, 95, 127, 158, 190, 222, 253, 285};

    for (int ch = 0; ch < kChannelCount; ++ch) {
        const std::size_t base = Channel(ch);
        const int side = SideIndex(ch);
        PutText(image, Name(ch), kNameSize, ChannelLabel(ch));
        for (int band = 0; band < PeqBandCount(ch); ++band) {
            const auto b = static_cast<std::size_t>(band);
            PeqBand{120, IsInput(ch) ? inFreqs[b] : outFreqs[b], 35, 0}.Write(image, Band(ch, band));
        }
        XoverParams{}.Write(image, Xover(ch));
        WriteWord(image, Gain(ch), 280);
        // Only the channel's own bit, so every channel starts alone in its group: Out3 (ch 6, side
        // index 2) gets 0x0004.
        WriteWord(image, Link(ch), 1u << side);
        if (IsInput(ch)) {
            GateParams{}.Write(image, base + in::kGate);
            for (std::size_t g = 0; g < kGeqBands; ++g) WriteWord(image, base + in::kGeq + 2 * g, 120);
        } else {
            // Each output starts routed from one input, cycling every four: Out1 and Out5 take
            // InA, and Out3 takes InC (bit 0x0004).
            WriteWord(image, base + out::kRouting, 1u << (side % kInputCount));
            for (std::size_t i = 0; i < kInputCount; ++i) WriteWord(image, base + out::kMix + 2 * i, 280);
            CompParams{}.Write(image, base + out::kComp);
            LimitParams{}.Write(image, base + out::kLimit);
        }
    }
    return image;
}

// Indexed by channel number, so the order must stay inputs 0-3 then outputs 4-11.
constexpr std::array<std::string_view, kChannelCount> kChannelLabels{
    "InA", "InB", "InC", "InD", "Out1", "Out2", "Out3", "Out4", "Out5", "Out6", "Out7", "Out8"};

// Lowercases ASCII A-Z only, so "OUT1" matches "Out1".
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string_view ChannelLabel(int ch) {
    return IsChannel(ch) ? kChannelLabels[static_cast<std::size_t>(ch)] : std::string_view{};
}

std::optional<int> ChannelFromLabel(std::string_view label) {
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (SameIgnoringCase(kChannelLabels[static_cast<std::size_t>(ch)], label)) return ch;
    return std::nullopt;
}

const Image& DefaultImage() {
    // Built on the first call; every later call returns the same object.
    static const Image image = BuildDefaultImage();
    return image;
}

}  // namespace merida
