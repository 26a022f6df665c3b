/*
 * Turns a unit file's bytes into a UnitFileData and builds those bytes back from preset slots or a
 * UnitModel. MakeUnitFile writes the mark, then the settings block, then one 1448-byte record per
 * memory, each ending in 0x0D 0x0A. ReadUnitFile checks the length and the mark before copying
 * anything, then stores the settings and the raw records. The UnitFileData accessors read the
 * image from record byte 1 onward, skipping the memory-number byte. LoadUnitFile and SaveUnitFile
 * add file reading and writing and map each FileError to a UnitFileError.
 */
#include "model/UnitFile.h"

#include <algorithm>

namespace merida {
namespace {

// Far above any unit file; keeps a wrongly chosen huge file out of memory.
constexpr std::size_t kReadCap = 1u << 20;

// The layout constants must add up: 16 + 18 = 34 header bytes, plus 20 × 1448 = 28960 record
// bytes, gives 28994.
static_assert(kUnitFileSize == 28994);
static_assert(1 + kUnitRecordImageBytes + 2 == kUnitRecordSize);
// The pages must cover the whole image, so that DownloadPage can address every image byte.
static_assert(kPageSize * kPageCount >= layout::kImageSize);

// Record k starts after the header: k = 1 gives 34 + 1448 = 1482.
constexpr std::size_t RecordAt(std::size_t k) { return kUnitFileHeaderSize + k * kUnitRecordSize; }

// Open and read failures both become CannotOpen, and TooLarge becomes WrongLength; the final
// return covers values outside the listed enumerators.
UnitFileError FromFileError(FileError error) {
    switch (error) {
    case FileError::None: return UnitFileError::None;
    case FileError::TooLarge: return UnitFileError::WrongLength;
    case FileError::WriteFailed: return UnitFileError::WriteFailed;
    case FileError::NotAFile: return UnitFileError::NotAFile;
    case FileError::CannotOpen:
    case FileError::ReadFailed: return UnitFileError::CannotOpen;
    }
    return UnitFileError::CannotOpen;
}

}  // namespace

bool UnitFileData::IsStored(std::size_t k) const {
    // Record byte 0 holds the memory number, so image byte i lies at record byte 1 + i.
    return k < kPresetMemoryCount && records[k][1 + layout::kMarker] == kStoredMarker;
}

std::size_t UnitFileData::StoredCount() const {
    std::size_t n = 0;
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k) if (IsStored(k)) ++n;
    return n;
}

std::optional<Image> UnitFileData::RecordImage(std::size_t k) const {
    if (k >= kPresetMemoryCount) return std::nullopt;
    Image image{};
    // Image{} is zeroed first, so image bytes past 1444, which a record does not carry, stay zero.
    std::copy_n(records[k].begin() + 1, kUnitRecordImageBytes, image.begin());
    return image;
}

TransferPage UnitFileData::DownloadPage(std::size_t k, std::size_t page) const {
    TransferPage out{};
    if (k >= kPresetMemoryCount || page >= kPageCount) return out;
    const std::size_t first = page * kPageSize;  // image byte
    for (std::size_t i = 0; i < kPageSize; ++i) {
        const std::size_t at = first + i;
        // With 50-byte pages, page 28 copies image bytes 1400-1444 and leaves its last five bytes
        // zero, so the separator is never sent.
        if (at < kUnitRecordImageBytes) out[i] = records[k][1 + at];
    }
    return out;
}

std::string_view Describe(UnitFileError error) {
    switch (error) {
    case UnitFileError::None: return "no error";
    case UnitFileError::CannotOpen: return "cannot open the unit file";
    case UnitFileError::NotAFile: return "not a file (a folder, a pipe or a device)";
    case UnitFileError::WrongLength: return "not a unit file (wrong length; it must be exactly 28994 bytes)";
    case UnitFileError::WrongMark: return "not a unit file (the file mark is missing)";
    case UnitFileError::WriteFailed: return "cannot write the unit file";
    }
    return "unknown unit file error";
}

std::string_view MessageKey(UnitFileError error) {
    // An empty key for None and the same key for every failure.
    return error == UnitFileError::None ? std::string_view{} : std::string_view{"SID_INFO_ERROR_DOWNLAOD"};
}

std::vector<std::uint8_t> MakeUnitFile(const SettingsBlock& settings,
                                       std::span<const std::uint8_t, kPresetMemoryCount> inUse,
                                       std::span<const PresetSlot, kPresetMemoryCount> slots) {
    std::vector<std::uint8_t> file(kUnitFileSize, 0);
    std::copy(kFileMark.begin(), kFileMark.end(), file.begin());
    std::copy(settings.begin(), settings.end(), file.begin() + kFileMarkSize);
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k) {
        const auto record = file.begin() + static_cast<std::ptrdiff_t>(RecordAt(k));
        if (inUse[k] != 0) {
            // The number comes from the position, so a slot filled out of order still
            // lands as the memory it belongs to.
            record[0] = static_cast<std::uint8_t>(k + 1);
            // Slot byte 0 holds the slot's own number and is skipped; slot bytes 1-1445 become
            // record bytes 1-1445.
            std::copy_n(slots[k].begin() + 1, kUnitRecordImageBytes, record + 1);
        } else {
            // The number byte and all 1445 image bytes get the fill, 1446 bytes in all.
            std::fill_n(record, 1 + kUnitRecordImageBytes, kUnusedRecordFill);
        }
        // The separator ends used and unused records alike.
        record[kUnitRecordSize - 2] = 0x0D;
        record[kUnitRecordSize - 1] = 0x0A;
    }
    return file;
}

std::vector<std::uint8_t> MakeUnitFile(const UnitModel& unit) {
    std::array<std::uint8_t, kPresetMemoryCount> inUse{};
    std::array<PresetSlot, kPresetMemoryCount> slots{};
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k) {
        inUse[k] = unit.IsPresetInUse(static_cast<int>(k)) ? 1 : 0;
        // GetPresetSlot is called with the 1-based memory number, IsPresetInUse with k. A shorter
        // slot leaves the rest of slots[k] zero.
        const auto slot = unit.GetPresetSlot(static_cast<int>(k + 1));
        std::copy_n(slot.begin(), std::min(slot.size(), kPresetSlotSize), slots[k].begin());
    }
    return MakeUnitFile(unit.GetSettings(), inUse, slots);
}

UnitFileError ReadUnitFile(ByteView bytes, UnitFileData& data) {
    // The editor has always refused 28953 bytes or less; a file between that and a full
    // 28994 bytes passes that test but lacks part of memory 20, and is refused too.
    if (bytes.size() < kUnitFileSize) return UnitFileError::WrongLength;
    if (!HasFileMark(bytes)) return UnitFileError::WrongMark;
    // Nothing is written to data before both checks pass. Whole records are copied, including the
    // number byte and the separator.
    std::copy_n(bytes.begin() + kFileMarkSize, kSettingsSize, data.settings.begin());
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(RecordAt(k)), kUnitRecordSize,
                    data.records[k].begin());
    return UnitFileError::None;
}

UnitFileError ReadUnitFileExact(ByteView bytes, UnitFileData& data) {
    // For example, a 28995-byte file is refused here, although ReadUnitFile would accept it.
    if (bytes.size() != kUnitFileSize) return UnitFileError::WrongLength;
    return ReadUnitFile(bytes, data);
}

UnitFileError LoadUnitFile(const std::filesystem::path& path, UnitFileData& data) {
    // kReadCap bounds the read; any error it reports is mapped by FromFileError.
    const auto file = ReadWholeFile(path, kReadCap);
    if (!file.ok()) return FromFileError(file.error);
    return ReadUnitFileExact(file.bytes, data);
}

UnitFileError SaveUnitFile(const std::filesystem::path& path, const SettingsBlock& settings,
                           std::span<const std::uint8_t, kPresetMemoryCount> inUse,
                           std::span<const PresetSlot, kPresetMemoryCount> slots) {
    return FromFileError(WriteFileAtomic(path, MakeUnitFile(settings, inUse, slots)));
}

UnitFileError SaveUnitFile(const std::filesystem::path& path, const UnitModel& unit) {
    return FromFileError(WriteFileAtomic(path, MakeUnitFile(unit)));
}

}  // namespace merida
