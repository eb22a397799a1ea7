#pragma once
// Draws the picture of one loop's cell: a rounded pad in the loop's colour with its number,
// name, tempo and a dot grid of its first bar. The active picture is the same pad lit up.

#include <cairo.h>

#include "LoopCatalog.h"

namespace vantrel::pictures {

/// Paints a cell picture filling a square of `size` pixels; `active` gives the lit pad.
void paintCell(cairo_t* cr, int size, int index, const loops::LoopEntry& loop, bool active);

}  // namespace vantrel::pictures
