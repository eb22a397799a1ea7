#pragma once
// A loop's pattern reduced to three lanes for drawing: low drums, middle drums, and cymbals
// with hand percussion, over the first bar.

#include <array>
#include <vector>

#include "LoopCatalog.h"

namespace vantrel::pictures {

/// Loudness (0 = rest, up to 1 = accent) of each lane at each step of the first bar.
struct PatternLanes {
    static constexpr int kLaneCount = 3;           ///< low, middle, high
    int steps = 0;                                 ///< columns drawn
    std::array<std::vector<float>, kLaneCount> lanes;  ///< one row per lane, `steps` long
};

/// The lanes of a loop's first bar; grids finer than 16 steps are folded to half as many columns.
PatternLanes laneSummary(const loops::LoopEntry& loop);

}  // namespace vantrel::pictures
