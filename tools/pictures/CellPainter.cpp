/*
 * Paints one loop's cell in a 240-unit space scaled to the requested pixel size. The steps are a
 * transparent clear, the rounded pad with its glow or shade, the upper-case name, the large index
 * number, a tempo and bar line, and a three-lane dot grid from laneSummary. Every colour derives
 * from the loop's hue through fromHsv, and the active flag switches pad, text and grid between the
 * unlit and lit looks.
 */
#include "CellPainter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "Colour.h"
#include "PatternLanes.h"

namespace vantrel::pictures {
namespace {

// Everything is laid out on a 240-unit square and scaled to the requested size.
constexpr double kUnits = 240.0;
constexpr double kInset = 12.0;  // room round the pad for the active glow
constexpr double kRadius = 30.0;
constexpr double kPi = 3.14159265358979323846;

// Traces a rounded rectangle clockwise from the top-right corner, inset 12 units on every side.
// The new sub-path keeps it from joining any point already on the path.
void padPath(cairo_t* cr) {
    const double x0 = kInset, y0 = kInset, x1 = kUnits - kInset, y1 = kUnits - kInset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - kRadius, y0 + kRadius, kRadius, -kPi / 2, 0);
    cairo_arc(cr, x1 - kRadius, y1 - kRadius, kRadius, 0, kPi / 2);
    cairo_arc(cr, x0 + kRadius, y1 - kRadius, kRadius, kPi / 2, kPi);
    cairo_arc(cr, x0 + kRadius, y0 + kRadius, kRadius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

/// Text centred on cx at a baseline, shrunk to fit maxWidth; the optional shadow helps on lit pads.
void centredText(cairo_t* cr, const std::string& text, double cx, double baseline, double size,
                 double maxWidth, Rgb colour, bool shadow) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // Text that is too wide is shrunk in proportion: an advance of 230 against a 184 limit turns a
    // size of 16 into 12.8.
    if (ext.x_advance > maxWidth) {
        cairo_set_font_size(cr, size * maxWidth / ext.x_advance);
        cairo_text_extents(cr, text.c_str(), &ext);
    }
    const double x = cx - ext.x_bearing - ext.width / 2;
    if (shadow) {
        cairo_move_to(cr, x, baseline + 2);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_show_text(cr, text.c_str());
    }
    cairo_move_to(cr, x, baseline);
    setSource(cr, colour);
    cairo_show_text(cr, text.c_str());
}

/// Baseline that centres the glyphs of `text` (at the current font) vertically on cy.
double baselineCentring(cairo_t* cr, const std::string& text, double size, double cy) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // y_bearing is the negative rise from the baseline to the top of the ink, so for ink 60 units
    // tall the baseline lands 30 units below cy.
    return cy - (ext.y_bearing + ext.height / 2);
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

/// How bright a lit pad of this hue looks to the eye (0..1); light hues get their colours deepened
/// so white text stays readable on them.
double litDepth(double hue) {
    const Rgb c = fromHsv(hue, 0.75, 0.95);
    const double luma = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    // A luma above 0.55 scales every value of the lit pad by 0.55 / luma; a luma of 0.7 gives a
    // depth of about 0.79.
    return luma > 0.55 ? 0.55 / luma : 1.0;
}

void paintPad(cairo_t* cr, double hue, bool active) {
    if (active) {
        const double depth = litDepth(hue);
        // A halo round the pad, widest and faintest outside.
        const Rgb halo = fromHsv(hue, 0.55, 1.0);
        // Strokes are centred on the pad edge and drawn widest first, so the narrower, more opaque
        // ones pile up near the edge. The widest reaches 11 units out, inside the 12-unit inset.
        const double widths[] = {22, 16, 11, 7};
        const double alphas[] = {0.10, 0.16, 0.26, 0.45};
        for (int i = 0; i < 4; ++i) {
            padPath(cr);
            cairo_set_line_width(cr, widths[i]);
            setSource(cr, halo, alphas[i]);
            cairo_stroke(cr);
        }
        cairo_pattern_t* glow = cairo_pattern_create_radial(120, 104, 8, 120, 120, 160);
        addStop(glow, 0.0, fromHsv(hue, 0.35, 1.0 * depth));
        addStop(glow, 0.55, fromHsv(hue, 0.80, 0.95 * depth));
        addStop(glow, 1.0, fromHsv(hue, 0.95, 0.62 * depth));
        padPath(cr);
        cairo_set_source(cr, glow);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    } else {
        cairo_pattern_t* shade = cairo_pattern_create_linear(0, kInset, 0, kUnits - kInset);
        addStop(shade, 0.0, fromHsv(hue, 0.55, 0.27));
        addStop(shade, 1.0, fromHsv(hue, 0.65, 0.12));
        padPath(cr);
        cairo_set_source(cr, shade);
        cairo_fill(cr);
        cairo_pattern_destroy(shade);
    }

    // A sheen over the upper half, as on a rubber pad under light.
    cairo_save(cr);
    padPath(cr);
    // The clip keeps the sheen inside the pad, and the save and restore drop the clip again before
    // the outline is drawn.
    cairo_clip(cr);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, kInset, 0, kUnits / 2);
    cairo_pattern_add_color_stop_rgba(sheen, 0.0, 1, 1, 1, active ? 0.35 : 0.08);
    cairo_pattern_add_color_stop_rgba(sheen, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
    cairo_restore(cr);

    // The outline goes on last so it sits over the sheen.
    padPath(cr);
    cairo_set_line_width(cr, active ? 4.0 : 2.5);
    setSource(cr, active ? fromHsv(hue, 0.12, 1.0) : fromHsv(hue, 0.6, 0.48));
    cairo_stroke(cr);
}

void paintGrid(cairo_t* cr, const PatternLanes& lanes, double hue, bool active) {
    const double left = 34, right = kUnits - 34, top = 172, pitchY = 17;
    // Columns span 172 units, so 16 steps are 172/15 ≈ 11.5 apart. The max guards a one-step grid
    // against division by zero; that grid draws a single column at the left edge.
    const double pitchX = (right - left) / std::max(1, lanes.steps - 1);
    for (int lane = 0; lane < PatternLanes::kLaneCount; ++lane) {
        const double y = top + lane * pitchY;
        for (int step = 0; step < lanes.steps; ++step) {
            const double x = left + step * pitchX;
            const float v = lanes.lanes[static_cast<std::size_t>(lane)][static_cast<std::size_t>(step)];
            // Step counts divisible by 3 mark every third step, others every fourth: 12 steps mark
            // 0, 3, 6, 9, and 16 steps mark 0, 4, 8, 12.
            const bool downbeat = step % (lanes.steps % 3 == 0 ? 3 : 4) == 0;
            if (v <= 0.0f) {
                cairo_arc(cr, x, y, downbeat ? 2.2 : 1.6, 0, 2 * kPi);
                if (active)
                    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
                else
                    setSource(cr, fromHsv(hue, 0.35, downbeat ? 0.42 : 0.32));
                cairo_fill(cr);
                continue;
            }
            // The radius grows from 2.6 toward 5.6 at loudness 1; lit pads add a translucent ring
            // 3 units wider.
            const double r = 2.6 + 3.0 * v;
            if (active) {
                cairo_arc(cr, x, y, r + 3.0, 0, 2 * kPi);
                cairo_set_source_rgba(cr, 1, 1, 1, 0.30);
                cairo_fill(cr);
                cairo_arc(cr, x, y, r, 0, 2 * kPi);
                cairo_set_source_rgb(cr, 1, 1, 1);
            } else {
                cairo_arc(cr, x, y, r, 0, 2 * kPi);
                setSource(cr, fromHsv(hue + 0.03 * lane, 0.65, 0.5 + 0.4 * v));
            }
            cairo_fill(cr);
        }
    }
}

}  // namespace

void paintCell(cairo_t* cr, int size, int index, const loops::LoopEntry& loop, bool active) {
    const double hue = loopHue(index);
    cairo_save(cr);
    // Clearing first leaves everything outside the pad and its halo fully transparent.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // Scaling after the clear maps the 240-unit layout onto the cell, for example by 0.5 for a
    // 120-pixel cell. The outer save and restore give the caller back its transform and operator.
    cairo_scale(cr, size / kUnits, size / kUnits);

    paintPad(cr, hue, active);

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    const Rgb white{1, 1, 1};
    centredText(cr, upper(loop.name), 120, 46, 16, 184,
                active ? white : fromHsv(hue, 0.25, 0.80), active);

    const std::string number = std::to_string(index);
    const double numberSize = 84;
    // The baseline is chosen so that the digits' ink centres on y = 102.
    centredText(cr, number, 120, baselineCentring(cr, number, numberSize, 102), numberSize, 180,
                active ? white : fromHsv(hue, 0.30, 0.92), active);

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const std::string info = std::to_string(loop.bpm) + " BPM \u00b7 " + std::to_string(loop.bars) +
                             (loop.bars == 1 ? " BAR" : " BARS");
    centredText(cr, info, 120, 152, 13, 184, active ? white : fromHsv(hue, 0.30, 0.66), active);

    paintGrid(cr, laneSummary(loop), hue, active);
    cairo_restore(cr);
}

}  // namespace vantrel::pictures
