#pragma once
// Draws the background tile: a dark perforated plate with a fine grain, periodic in both
// directions so copies laid side by side show no seam.

#include <cairo.h>

namespace vantrel::pictures {

/// Side of the tile in pixels; the perforation and grain repeat exactly within it.
inline constexpr int kTileSize = 128;

/// Paints the tile onto an image surface (ARGB32 or RGB24). The pattern is endless and repeats every
/// kTileSize pixels; the surface shows it from the plane position (originX, originY), so the tile
/// itself is a kTileSize square surface painted from (0, 0).
void paintBackground(cairo_surface_t* surface, int originX = 0, int originY = 0);

}  // namespace vantrel::pictures
