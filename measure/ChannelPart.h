#pragma once
// What a fit of a channel's first bands works with, taken from the unit model: the part of
// the channel's response the fit leaves as it is, the fitted bands as they are now, and
// the channel's crossovers.

#include <vector>

#include "model/UnitImage.h"

namespace merida {
class UnitModel;
}

namespace merida::measure {

struct ChannelPart {
    // The other bands (bypassed ones flat), and the crossovers when they count, on the
    // response model's grid.
    std::vector<double> fixed;
    // The first `count` bands as they are now, a bypassed one as 0 dB.
    std::vector<PeqBand> current;
    // The channel's high-pass and low-pass frequencies, 0 where the filter is off.
    double highPassHz = 0.0;
    double lowPassHz = 0.0;
};

ChannelPart TakeChannelPart(const UnitModel& model, int ch, int count, bool withCrossovers);

}  // namespace merida::measure
