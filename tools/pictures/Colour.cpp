#include "Colour.h"

#include <cmath>

namespace vantrel::pictures {

Rgb fromHsv(double hue, double saturation, double value) {
    const double h = (hue - std::floor(hue)) * 6.0;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - saturation * f);
    const double t = value * (1.0 - saturation * (1.0 - f));
    switch (sector) {
        case 0: return {value, t, p};
        case 1: return {q, value, p};
        case 2: return {p, value, t};
        case 3: return {p, q, value};
        case 4: return {t, p, value};
        default: return {value, p, q};
    }
}

double loopHue(int index) {
    // Steps of the golden ratio spread the hues evenly whatever the count, and the grid's
    // neighbours (one step or one row apart) never share a colour.
    const double h = 0.58 + index * 0.6180339887498949;
    return h - std::floor(h);
}

void setSource(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void addStop(cairo_pattern_t* gradient, double offset, Rgb c, double alpha) {
    cairo_pattern_add_color_stop_rgba(gradient, offset, c.r, c.g, c.b, alpha);
}

}  // namespace vantrel::pictures
