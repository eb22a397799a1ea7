/*
 * Reduces a loop's first bar to three lanes. Each column holds the loudest cell among all rows
 * mapped to that lane.
 */
#include "PatternLanes.h"

#include <algorithm>
#include <string_view>

namespace vantrel::pictures {
namespace {

/// The lane an instrument is drawn in: 0 low drums, 1 middle drums, 2 cymbals and percussion.
int laneOf(char letter) {
    switch (letter) {
        case 'K': case 'F': case 'L': return 0;
        case 'S': case 'R': case 'C': case 'T': case 'M': case 'G': return 1;
        // Any letter not listed, including unknown ones, falls into the top lane.
        default: return 2;
    }
}

}  // namespace

PatternLanes laneSummary(const loops::LoopEntry& loop) {
    PatternLanes out;
    // Bars over 16 steps are folded by stepsPerBar / 16, rounded down. So 32 steps give fold 2 and
    // 16 columns, 48 give 16 columns, but 24 give fold 1 and keep 24.
    const int fold = loop.stepsPerBar > 16 ? loop.stepsPerBar / 16 : 1;
    out.steps = loop.stepsPerBar / fold;
    for (auto& lane : out.lanes) lane.assign(static_cast<std::size_t>(out.steps), 0.0f);
    loops::forEachRow(loop.pattern, [&](char letter, std::string_view cells) {
        auto& lane = out.lanes[static_cast<std::size_t>(laneOf(letter))];
        for (int step = 0; step < loop.stepsPerBar; ++step) {
            float& slot = lane[static_cast<std::size_t>(step / fold)];
            // Only steps of the first bar are read, and taking the max merges both folded steps
            // and rows that share a lane.
            slot = std::max(slot, loops::cellVelocity(loops::cellAt(cells, step)));
        }
    });
    return out;
}

}  // namespace vantrel::pictures
