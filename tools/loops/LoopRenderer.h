#pragma once
// Turns one catalogue entry into finished stereo audio of exactly the loop's length.

#include <cstddef>
#include <cstdint>

#include "LoopCatalog.h"
#include "MasterBus.h"

namespace vantrel::loops {

/// Frames in one pass of a loop at the output rate.
std::size_t loopFrames(const LoopEntry& loop);

/// Renders a loop: every hit of its pattern on its kit, tails that run past the end added back
/// at the start, the room and the master stage applied around the circle. Same seed, same audio.
StereoBuffer renderLoop(const LoopEntry& loop, std::uint64_t seed);

}  // namespace vantrel::loops
