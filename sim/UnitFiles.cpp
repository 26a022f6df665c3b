/*
 * Moves the virtual unit's memories and settings block between a UnitCore and a unit file. Saving
 * and the byte form share Collect, which gathers the settings block, one in-use flag and one slot
 * per memory. Loading reads and checks the whole file before touching the unit, so an error return
 * leaves the unit as it was.
 */
#include "sim/UnitFiles.h"

#include <algorithm>

namespace merida::sim {
namespace {

void Collect(const UnitCore& unit, merida::SettingsBlock& settings, std::array<std::uint8_t, kPresetMemoryCount>& inUse,
             std::array<PresetSlot, kPresetMemoryCount>& slots) {
    const auto block = unit.Settings();
    std::copy(block.begin(), block.end(), settings.begin());
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k) {
        const int n = static_cast<int>(k) + 1;
        inUse[k] = unit.IsMemoryInUse(n) ? 1 : 0;
        const Image& image = unit.Memory(n);
        slots[k][0] = static_cast<std::uint8_t>(n);
        // Slot byte 0 holds the memory number (1-20); the rest holds the first kPresetSlotSize - 1
        // bytes of that memory's image.
        std::copy_n(image.begin(), kPresetSlotSize - 1, slots[k].begin() + 1);
    }
}

}  // namespace

UnitFileError LoadUnitState(UnitCore& unit, const std::filesystem::path& path) {
    UnitFileData data;
    const UnitFileError error = LoadUnitFile(path, data);
    if (error != UnitFileError::None) return error;
    // SetSettingsBlock writes EEPROM bytes 1-17 only, so the unit keeps its own ID.
    unit.SetSettingsBlock(data.settings);
    for (std::size_t k = 0; k < kPresetMemoryCount; ++k) {
        const int n = static_cast<int>(k) + 1;
        Image image = DefaultImage();
        if (data.IsStored(k)) {
            // A stored record whose image RecordImage cannot give leaves the default image
            // unchanged.
            if (auto stored = data.RecordImage(k)) image = *stored;
        } else {
            // A record not stored becomes the default image with its marker byte cleared, so the
            // memory reads as empty.
            image[layout::kMarker] = 0x00;
        }
        unit.SetMemory(n, image);
    }
    return UnitFileError::None;
}

std::vector<std::uint8_t> UnitStateBytes(const UnitCore& unit) {
    merida::SettingsBlock settings{};
    std::array<std::uint8_t, kPresetMemoryCount> inUse{};
    std::array<PresetSlot, kPresetMemoryCount> slots{};
    Collect(unit, settings, inUse, slots);
    return MakeUnitFile(settings, inUse, slots);
}

UnitFileError SaveUnitState(const UnitCore& unit, const std::filesystem::path& path) {
    merida::SettingsBlock settings{};
    std::array<std::uint8_t, kPresetMemoryCount> inUse{};
    std::array<PresetSlot, kPresetMemoryCount> slots{};
    Collect(unit, settings, inUse, slots);
    return SaveUnitFile(path, settings, inUse, slots);
}

}  // namespace merida::sim
