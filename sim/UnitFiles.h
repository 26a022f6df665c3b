#pragma once
// The virtual unit's memories and settings block to and from a unit file (.unt), for the
// simulator's --load and --save. The live image, the lock and the current preset are not
// part of a unit file and stay as they are.

#include <filesystem>

#include "model/UnitFile.h"
#include "sim/UnitCore.h"

namespace merida::sim {

// Memories 1-20 from the file's records (a record not in use leaves an empty memory) and
// EEPROM bytes 1-17 from its settings block, as a whole-unit download would write them.
// On failure the unit is unchanged.
UnitFileError LoadUnitState(UnitCore& unit, const std::filesystem::path& path);

// The settings block (EEPROM bytes 0-17) and every memory in use, written atomically.
UnitFileError SaveUnitState(const UnitCore& unit, const std::filesystem::path& path);

// The 28994 bytes SaveUnitState writes.
std::vector<std::uint8_t> UnitStateBytes(const UnitCore& unit);

}  // namespace merida::sim
