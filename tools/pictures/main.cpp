// Picture generator: draws the loop cells i0.png … i32.png, their lit versions i0i.png … i32i.png
// and the background tile BACKROUND.png into the directory it is given; given a second path, it
// also draws the application icon there (the lit first cell at the icon size).
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "BackgroundPainter.h"
#include "CellPainter.h"
#include "LoopCatalog.h"

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

constexpr int kCellSize = 240;  // sharp at the cell's largest on-screen size and twice its smallest
constexpr int kIconSize = 256;  // a size the desktop's icon theme has a directory for

/// Writes a surface as PNG; returns an error message, empty on success.
std::string writePng(cairo_surface_t* surface, const fs::path& path) {
    cairo_surface_flush(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return path.string() + ": " + cairo_status_to_string(cairo_surface_status(surface));
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) return path.string() + ": " + cairo_status_to_string(status);
    return {};
}

std::string writeCell(const fs::path& path, int size, int index, bool active) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    pictures::paintCell(cr, size, index, loops::kLoops[static_cast<std::size_t>(index)], active);
    std::string error;
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        error = std::string("drawing cell ") + std::to_string(index) + ": " + cairo_status_to_string(cairo_status(cr));
    cairo_destroy(cr);
    if (error.empty()) error = writePng(surface, path);
    cairo_surface_destroy(surface);
    return error;
}

std::string writeBackground(const fs::path& dir) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, pictures::kTileSize, pictures::kTileSize);
    pictures::paintBackground(surface);
    std::string error = writePng(surface, dir / "BACKROUND.png");
    cairo_surface_destroy(surface);
    return error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <output-directory> [<icon-file>]\n", argc > 0 ? argv[0] : "vantrel_picturegen");
        return 2;
    }
    const fs::path dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        std::fprintf(stderr, "vantrel_picturegen: cannot use %s as output directory: %s\n", dir.c_str(),
                     ec ? ec.message().c_str() : "not a directory");
        return 1;
    }
    int failures = 0;
    auto report = [&](const std::string& error) {
        if (error.empty()) return;
        std::fprintf(stderr, "vantrel_picturegen: %s\n", error.c_str());
        ++failures;
    };
    for (int i = 0; i < static_cast<int>(loops::kLoops.size()); ++i) {
        const std::string name = "i" + std::to_string(i);
        report(writeCell(dir / (name + ".png"), kCellSize, i, false));
        report(writeCell(dir / (name + "i.png"), kCellSize, i, true));
    }
    if (argc == 3) report(writeCell(argv[2], kIconSize, 0, true));
    report(writeBackground(dir));
    return failures == 0 ? 0 : 1;
}
