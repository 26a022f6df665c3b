#pragma once
// A stored memory with varied content for the end-to-end tests: the stored marker, a name,
// and bytes that differ from the default image everywhere the file format carries them,
// within what every control can hold (restore refuses other values without --force).

#include <algorithm>
#include <random>
#include <string>

#include "curves/ControlRanges.h"
#include "model/UnitModel.h"

namespace merida::test {

inline Image StoredMemory(int seed) {
    Image image = DefaultImage();
    std::mt19937 random(static_cast<unsigned>(seed));
    for (std::size_t i = 2; i < 1445; ++i) image[i] = static_cast<std::uint8_t>(random());
    image[0] = 0xFF;
    const std::string name = "Memory " + std::to_string(seed);
    std::fill(image.begin() + 2, image.begin() + 16, ' ');
    std::copy(name.begin(), name.end(), image.begin() + 2);
    image[1445] = image[1446] = image[1447] = 0;
    return ClampedToTheControls(image);
}

}  // namespace merida::test
