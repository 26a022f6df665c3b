#pragma once
// The preset file (.prs): the live parameter set as 1452 bytes.
//
//   0     16  file mark "***MERIDAV010***" (no terminator)
//   16  1434  image bytes 2-1435 in image order: preset name, the 12 channel records,
//             mute bits, PEQ band bypass masks (words low byte first, as stored)
//   1450   2  0x0D 0x0A
//
// Image bytes 0-1 and 1436-1447 (stored marker, test tone, delay unit, EQ and GEQ bypass
// bits) are not part of a preset file; opening one leaves them as they are.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "model/FileIo.h"
#include "model/UnitImage.h"
#include "protocol/Command.h"

namespace merida {

inline constexpr std::string_view kFileMark = "***MERIDAV010***";
inline constexpr std::size_t kFileMarkSize = 16;
inline constexpr std::size_t kPresetFileSize = 1452;
// The slice of the image a preset file carries.
inline constexpr std::size_t kPresetFirstImageByte = 2;
inline constexpr std::size_t kPresetImageBytes = 1434;  // image bytes 2-1435
// Commands a preset file plays to the unit (the 0x40 end marker not counted).
inline constexpr std::size_t kPresetPlayCount = 385;

// The first 16 bytes are the file mark (preset and unit files share it).
bool HasFileMark(ByteView bytes);

using PresetFileBytes = std::array<std::uint8_t, kPresetFileSize>;

enum class PresetFileError {
    None,
    CannotOpen,   // missing or unreadable; shown like a wrong length
    NotAFile,     // a folder, a named pipe or a device
    WrongLength,  // not exactly 1452 bytes
    WrongMark,    // the first 16 bytes are not the file mark
    WriteFailed,  // save only; an existing file is left as it was
};

std::string_view Describe(PresetFileError error);
// The information box's language key: "SID_INFO_ERROR_FILE" for every read failure.
std::string_view MessageKey(PresetFileError error);

PresetFileBytes MakePresetFile(const Image& image);

// Length exactly 1452 and the file mark; nothing else is checked (field values travel
// as they are, like the unit's own).
PresetFileError CheckPresetFile(ByteView bytes);

// On success copies file bytes 16-1449 into image bytes 2-1435; on failure the image
// is untouched.
PresetFileError ApplyPresetFile(ByteView bytes, Image& image);

// Whole-file helpers: read, check and apply in one go; write atomically.
PresetFileError LoadPresetFile(const std::filesystem::path& path, Image& image);
PresetFileError SavePresetFile(const std::filesystem::path& path, const Image& image);

// A command the session sends later, with its keep flag.
struct QueuedCommand {
    Command cmd;
    bool keep = true;
};

// What opening a preset file plays to the unit, in order, every command keep = true:
//  1. CM_MCS_PRESETNAME;
//  2. inputs A-D: channel name, gate, GEQ bands 0-30, high-pass, low-pass, gain,
//     polarity, delay, link word (0x3B);
//  3. outputs 1-8: channel name, routing, mix from inputs A-D, high-pass, low-pass,
//     compressor, limiter, gain, polarity, delay, link word;
//  4. one CM_MCS_MUTE per input A-D, then per output 1-8, from the mute bits;
//  5. CM_MCS_PEQ for inputs A-D bands 0-7, then outputs 1-8 bands 0-8, each with its
//     bit of the channel's bypass mask.
// 385 commands addressed to `unitId`. The 0x40 end marker is the session's, as it is
// sent only when a unit is connected.
std::vector<QueuedCommand> PresetPlayOrder(const Image& image, std::uint8_t unitId);

}  // namespace merida
