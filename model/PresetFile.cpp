/*
 * Converts between the unit image and the 1452-byte preset file, and turns an image into the
 * command sequence that plays a preset to the unit. MakePresetFile and ApplyPresetFile move the
 * same image slice in opposite directions between file offset 16 and image byte 2. CheckPresetFile
 * is the gate: ApplyPresetFile copies nothing unless it passes. The load and save helpers wrap the
 * generic file reader and atomic writer and fold their errors into PresetFileError.
 * PresetPlayOrder reads the image only and builds commands in the fixed order the header lists.
 */
#include "model/PresetFile.h"

#include <algorithm>

#include "protocol/Commands.h"

namespace merida {
namespace {

// File byte 16 + k holds image byte 2 + k, so image byte 1435 lands at file byte 1449.
constexpr std::size_t kFileImageAt = kFileMarkSize;  // where image byte 2 lands in the file
// A file larger than this is refused before it is read into memory.
constexpr std::size_t kReadCap = kPresetFileSize + 1;

// Mark, image slice and the CR LF pair (16 + 1434 + 2) fill the file exactly, with no gap or
// overlap.
static_assert(kFileMarkSize + kPresetImageBytes + 2 == kPresetFileSize);
// The slice ends where the test tone mode begins (2 + 1434 = 1436), so a preset file never carries
// the test tone or the fields after it.
static_assert(kPresetFirstImageByte + kPresetImageBytes == layout::kTestToneMode);

template <std::size_t N>
std::span<const std::uint8_t, N> Field(const Image& image, std::size_t at) {
    // Precondition: at + N must not exceed the image size.
    return std::span<const std::uint8_t, layout::kImageSize>(image).subspan(at).first<N>();
}

PresetFileError FromFileError(FileError error) {
    switch (error) {
    case FileError::None: return PresetFileError::None;
    case FileError::TooLarge: return PresetFileError::WrongLength;
    case FileError::WriteFailed: return PresetFileError::WriteFailed;
    case FileError::NotAFile: return PresetFileError::NotAFile;
    case FileError::CannotOpen:
    case FileError::ReadFailed: return PresetFileError::CannotOpen;
    }
    // Reached only for a value outside the enumerators.
    return PresetFileError::CannotOpen;
}

}  // namespace

std::string_view Describe(PresetFileError error) {
    switch (error) {
    case PresetFileError::None: return "no error";
    case PresetFileError::CannotOpen: return "cannot open the preset file";
    case PresetFileError::NotAFile: return "not a file (a folder, a pipe or a device)";
    case PresetFileError::WrongLength: return "not a preset file (it must be exactly 1452 bytes)";
    case PresetFileError::WrongMark: return "not a preset file (the file mark is missing)";
    case PresetFileError::WriteFailed: return "cannot write the preset file";
    }
    return "unknown preset file error";
}

std::string_view MessageKey(PresetFileError error) {
    return error == PresetFileError::None ? std::string_view{} : std::string_view{"SID_INFO_ERROR_FILE"};
}

bool HasFileMark(ByteView bytes) {
    // The size check comes first so std::equal never reads past a short buffer.
    return bytes.size() >= kFileMarkSize &&
           std::equal(kFileMark.begin(), kFileMark.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

PresetFileBytes MakePresetFile(const Image& image) {
    PresetFileBytes file{};
    std::copy(kFileMark.begin(), kFileMark.end(), file.begin());
    std::copy_n(image.begin() + kPresetFirstImageByte, kPresetImageBytes, file.begin() + kFileImageAt);
    // The last two bytes are the CR LF trailer at offsets 1450 and 1451.
    file[kPresetFileSize - 2] = 0x0D;
    file[kPresetFileSize - 1] = 0x0A;
    return file;
}

PresetFileError CheckPresetFile(ByteView bytes) {
    // Length is checked before the mark, so a short file reports WrongLength rather than
    // WrongMark.
    if (bytes.size() != kPresetFileSize) return PresetFileError::WrongLength;
    if (!HasFileMark(bytes)) return PresetFileError::WrongMark;
    return PresetFileError::None;
}

PresetFileError ApplyPresetFile(ByteView bytes, Image& image) {
    if (const auto error = CheckPresetFile(bytes); error != PresetFileError::None) return error;
    // Reached only after the check passes, which is why a failed open leaves the image untouched.
    std::copy_n(bytes.begin() + kFileImageAt, kPresetImageBytes, image.begin() + kPresetFirstImageByte);
    return PresetFileError::None;
}

PresetFileError LoadPresetFile(const std::filesystem::path& path, Image& image) {
    const auto file = ReadWholeFile(path, kReadCap);
    if (!file.ok()) return FromFileError(file.error);
    return ApplyPresetFile(file.bytes, image);
}

PresetFileError SavePresetFile(const std::filesystem::path& path, const Image& image) {
    return FromFileError(WriteFileAtomic(path, MakePresetFile(image)));
}

std::vector<QueuedCommand> PresetPlayOrder(const Image& image, std::uint8_t id) {
    using namespace layout;
    std::vector<QueuedCommand> out;
    // Worked count: 1 name + 4 inputs × 39 (name, gate, 31 GEQ, 2 crossover, 4 common) + 8 outputs
    // × 14 + 12 mutes + 4×8 + 8×9 PEQ bands = 385, matching kPresetPlayCount.
    out.reserve(kPresetPlayCount);
    const auto push = [&out](Command cmd) { out.push_back({std::move(cmd), true}); };
    // Words are read from the image as stored, low byte first.
    const auto word = [&image](std::size_t at) -> unsigned { return ReadWord(image, at); };
    const auto channelCommon = [&](int ch) {
        const auto c = static_cast<unsigned>(ch);
        push(CM_MCS_GAIN(id, c, word(Gain(ch))));
        push(CM_MCS_POLARITY(id, c, word(Polarity(ch)) != 0));
        push(CM_MCS_DELAY(id, c, word(Delay(ch))));
        push(CM_MCS_CMD(id, code::LinkWord, c, word(Link(ch))));  // low byte only reaches the unit
    };
    const auto xover = [&](int ch) {
        const auto x = XoverParams::Read(image, Xover(ch));
        push(CM_MCS_HIGH_PASS(id, static_cast<unsigned>(ch), x.highPassFrequency, x.highPassType));
        push(CM_MCS_LOW_PASS(id, static_cast<unsigned>(ch), x.lowPassFrequency, x.lowPassType));
    };

    push(CM_MCS_PRESETNAME(id, Field<layout::kPresetNameSize>(image, kPresetName)));

    for (int ch = 0; ch < kInputCount; ++ch) {
        const auto c = static_cast<unsigned>(ch);
        const std::size_t base = Channel(ch);
        push(CM_MCS_CHANNEL_NAME(id, c, Field<kChannelNameSize>(image, Name(ch))));
        const auto g = GateParams::Read(image, base + in::kGate);
        push(CM_MCS_GATE(id, c, g.attack, g.release, g.hold, g.threshold));
        for (std::size_t band = 0; band < kGeqBands; ++band)
            push(CM_MCS_GEQ(id, c, static_cast<unsigned>(band), word(base + in::kGeq + 2 * band)));
        xover(ch);
        channelCommon(ch);
    }

    for (int ch = kInputCount; ch < kChannelCount; ++ch) {
        const auto c = static_cast<unsigned>(ch);
        const std::size_t base = Channel(ch);
        push(CM_MCS_CHANNEL_NAME(id, c, Field<kChannelNameSize>(image, Name(ch))));
        push(CM_MCS_MATRIX(id, c, word(base + out::kRouting)));
        for (std::size_t input = 0; input < kInputCount; ++input)
            push(CM_MCS_MIX(id, c, static_cast<unsigned>(input), word(base + out::kMix + 2 * input)));
        xover(ch);
        const auto comp = CompParams::Read(image, base + out::kComp);
        push(CM_MCS_COMP(id, c, comp.ratio, comp.attack, comp.release, comp.knee, comp.threshold));
        const auto limit = LimitParams::Read(image, base + out::kLimit);
        push(CM_MCS_LIMIT(id, c, limit.attack, limit.release, limit.knee, limit.threshold));
        channelCommon(ch);
    }

    const unsigned inputMutes = word(kInputMutes);
    const unsigned outputMutes = word(kOutputMutes);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const unsigned bits = IsInput(ch) ? inputMutes : outputMutes;
        // Inputs and outputs keep separate mute words, and SideIndex picks the bit within the
        // channel's own word; a SideIndex of 2 tests bit 2.
        push(CM_MCS_MUTE(id, static_cast<unsigned>(ch), ((bits >> SideIndex(ch)) & 1u) != 0));
    }

    for (int ch = 0; ch < kChannelCount; ++ch) {
        const unsigned mask = word(PeqBypassMask(ch));
        // Band b is sent bypassed when bit b of the channel's mask is set; for example, mask
        // 0x0005 bypasses bands 0 and 2.
        for (int band = 0; band < PeqBandCount(ch); ++band) {
            const auto b = PeqBand::Read(image, Band(ch, band));
            push(CM_MCS_PEQ(id, static_cast<unsigned>(ch), static_cast<unsigned>(band), b.gain, b.frequency, b.q,
                            b.type, ((mask >> band) & 1u) != 0));
        }
    }
    return out;
}

}  // namespace merida
