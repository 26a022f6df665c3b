#pragma once
// The unit file (.unt): the unit's settings block and its 20 preset memories.
//
//   0             16  file mark "***MERIDAV010***"
//   16            18  settings block (unit EEPROM bytes 0-17)
//   34 + 1448 k 1448  record of memory k + 1, k = 0-19:
//                       in use:  memory number k + 1, image bytes 0-1444, 0x0D 0x0A
//                       unused:  1446 bytes 0x64 ('d'), 0x0D 0x0A
//
// Image byte 0 of a stored memory is 0xFF; only such records are written back to a unit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/FileIo.h"
#include "model/UnitModel.h"
#include "model/PresetFile.h"
#include "model/UnitImage.h"
#include "protocol/Command.h"

namespace merida {

inline constexpr std::size_t kPresetMemoryCount = kPresetCount;
inline constexpr std::size_t kUnitRecordSize = 1448;
inline constexpr std::size_t kUnitRecordImageBytes = 1445;  // image bytes 0-1444
inline constexpr std::size_t kUnitFileHeaderSize = kFileMarkSize + kSettingsSize;
inline constexpr std::size_t kUnitFileSize = kUnitFileHeaderSize + kPresetMemoryCount * kUnitRecordSize;  // 28994
inline constexpr std::uint8_t kUnusedRecordFill = 0x64;
inline constexpr std::uint8_t kStoredMarker = 0xFF;

// SettingsBlock and PresetSlot (memory number + image bytes 0-1445) are UnitModel's.
using UnitRecord = std::array<std::uint8_t, kUnitRecordSize>;
using TransferPage = std::array<std::uint8_t, kPageSize>;

// A read unit file: what a whole-unit download sends.
struct UnitFileData {
    SettingsBlock settings{};
    std::array<UnitRecord, kPresetMemoryCount> records{};

    // Memory k (0-19) holds a preset: its image byte 0 is 0xFF. Out of range: false.
    bool IsStored(std::size_t k) const;
    std::size_t StoredCount() const;
    // The memory's image: bytes 0-1444 from the record, 1445-1447 zero (a record does
    // not carry them). nullopt for k out of range.
    std::optional<Image> RecordImage(std::size_t k) const;
    // Page `page` (0-28) of memory k for CM_MCS_DOWNLOAD: image bytes 50 page ... + 49.
    // Image bytes 1445-1449 are sent as zeros: the record's 0x0D 0x0A separator is not
    // image data and would otherwise land in the EQ and GEQ bypass bits. Out of range
    // (k or page): a page of zeros.
    // Address the memory by k, not by the record's first byte: a file can disagree.
    TransferPage DownloadPage(std::size_t k, std::size_t page) const;
};

enum class UnitFileError {
    None,
    CannotOpen,  // missing or unreadable; shown like a wrong length
    NotAFile,    // a folder, a named pipe or a device
    WrongLength,  // shorter than 28994 bytes (too short for 20 whole records), or huge
    WrongMark,
    WriteFailed,
};

std::string_view Describe(UnitFileError error);
// "SID_INFO_ERROR_DOWNLAOD" for every read failure (the key is spelled so in the tables).
std::string_view MessageKey(UnitFileError error);

// The 28994 bytes: a memory whose in-use flag is non-zero gets the number k + 1 and
// image bytes 0-1444 of its slot (slot bytes 1-1445); the other memories the 0x64 fill.
std::vector<std::uint8_t> MakeUnitFile(const SettingsBlock& settings,
                                       std::span<const std::uint8_t, kPresetMemoryCount> inUse,
                                       std::span<const PresetSlot, kPresetMemoryCount> slots);
// The same from the model: its settings block, in-use flags and preset slots.
std::vector<std::uint8_t> MakeUnitFile(const UnitModel& unit);

// A file must hold the mark and the settings block and twenty whole records (28994
// bytes); bytes after the last record are ignored. Nothing is ever read past the end.
// On failure `data` is untouched.
UnitFileError ReadUnitFile(ByteView bytes, UnitFileData& data);
// The same for a file a tool is given: exactly 28994 bytes; anything after the last
// record means the file is not what it claims to be.
UnitFileError ReadUnitFileExact(ByteView bytes, UnitFileData& data);

// Reads the file at `path` with ReadUnitFileExact.
UnitFileError LoadUnitFile(const std::filesystem::path& path, UnitFileData& data);
UnitFileError SaveUnitFile(const std::filesystem::path& path, const SettingsBlock& settings,
                           std::span<const std::uint8_t, kPresetMemoryCount> inUse,
                           std::span<const PresetSlot, kPresetMemoryCount> slots);
UnitFileError SaveUnitFile(const std::filesystem::path& path, const UnitModel& unit);

}  // namespace merida
