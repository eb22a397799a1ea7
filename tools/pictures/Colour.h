#pragma once
// Colours of the pictures: one hue per loop, turned into the shades the painters use.

#include <cairo.h>

namespace vantrel::pictures {

/// An RGB colour with components from 0 to 1.
struct Rgb {
    double r;  ///< red
    double g;  ///< green
    double b;  ///< blue
};

/// The colour of a hue (0..1 round the wheel) at a saturation and value (0..1).
Rgb fromHsv(double hue, double saturation, double value);

/// The hue given to a loop; neighbours in the grid get clearly different hues.
double loopHue(int index);

/// Sets a cairo source to a colour with an opacity.
void setSource(cairo_t* cr, Rgb c, double alpha = 1.0);

/// Adds a colour stop with an opacity to a gradient.
void addStop(cairo_pattern_t* gradient, double offset, Rgb c, double alpha = 1.0);

}  // namespace vantrel::pictures
