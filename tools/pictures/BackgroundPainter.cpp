#include "BackgroundPainter.h"

#include <algorithm>
#include <cstdint>

namespace vantrel::pictures {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPitch = 16;  // hole spacing; rows alternate by half a pitch, so the period is 2 pitches

/// A fixed hash of a pixel position, so the grain is the same on every build.
std::uint32_t grain(int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

/// Rounds a division towards minus infinity.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void paintPlate(cairo_t* cr, int width, int height, int originX, int originY) {
    cairo_set_source_rgb(cr, 0.090, 0.098, 0.122);
    cairo_paint(cr);
    cairo_translate(cr, -originX, -originY);
    // Holes are drawn one pitch beyond every edge. Their period divides the tile's side, so the
    // parts cut off at one edge of the tile are exactly those that show at the opposite edge.
    static_assert(kTileSize % (2 * kPitch) == 0);
    const int firstRow = floorDiv(originY, kPitch) - 1, lastRow = floorDiv(originY + height, kPitch) + 1;
    const int firstCol = floorDiv(originX, kPitch) - 1, lastCol = floorDiv(originX + width, kPitch) + 1;
    for (int row = firstRow; row <= lastRow; ++row) {
        const double y = row * kPitch + kPitch / 2.0;
        const double shift = (row & 1) ? kPitch / 2.0 : 0.0;
        for (int col = firstCol; col <= lastCol; ++col) {
            const double x = col * kPitch + kPitch / 4.0 + shift;
            // Light from above: a bright lower rim, a dark hole, a shadow on its upper edge.
            cairo_arc(cr, x, y + 0.8, 4.6, 0, 2 * kPi);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.07);
            cairo_fill(cr);
            cairo_arc(cr, x, y, 4.4, 0, 2 * kPi);
            cairo_set_source_rgb(cr, 0.035, 0.038, 0.050);
            cairo_fill(cr);
            cairo_arc(cr, x, y - 0.6, 3.2, kPi, 2 * kPi);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
        }
    }
}

void addGrain(cairo_surface_t* surface, int originX, int originY) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int wrap = kTileSize;
    for (int y = 0; y < height; ++y) {
        auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride);
        const int gy = ((y + originY) % wrap + wrap) % wrap;
        for (int x = 0; x < width; ++x) {
            const int gx = ((x + originX) % wrap + wrap) % wrap;
            const int d = static_cast<int>(grain(gx, gy) % 9) - 4;
            std::uint32_t p = px[x];
            std::uint32_t out = p & 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int c = static_cast<int>((p >> shift) & 0xFF) + d;
                out |= static_cast<std::uint32_t>(std::clamp(c, 0, 255)) << shift;
            }
            px[x] = out;
        }
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace

void paintBackground(cairo_surface_t* surface, int originX, int originY) {
    cairo_t* cr = cairo_create(surface);
    paintPlate(cr, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), originX,
               originY);
    cairo_destroy(cr);
    addGrain(surface, originX, originY);
}

}  // namespace vantrel::pictures
