/*
 * Checks the picture files in the test bundle and the program that draws them. Each loop index has
 * a plain and an active cell picture. Pictures are decoded through cairo into a Picture of
 * straight RGBA floats, and brightness and saturation averages are taken from it. The background
 * tile is checked for opacity, darkness and texture, and against paintBackground drawn from
 * several origins. The PictureGenerator fixture runs the generator into a temporary directory and
 * compares its output byte for byte with the bundle.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TemporaryDirectory.h"
#include "BackgroundPainter.h"

namespace fs = std::filesystem;

namespace {

// Number of loop indices; each has a plain and an active picture, so the bundle holds 66 cell
// files.
constexpr int kLoopCount = 33;

/// A decoded PNG as straight (not premultiplied) RGBA components from 0 to 1.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;  ///< 4 floats per pixel, row by row
    // Points at the four components of pixel (x, y) with no bounds check, so x must lie in [0,
    // width) and y in [0, height); with width 4, pixel (1, 2) starts at float (2*4+1)*4 = 36.
    const float* at(int x, int y) const { return &rgba[static_cast<std::size_t>((y * width + x) * 4)]; }
    // Uses the Rec. 709 luminance weights on the straight colour and ignores alpha.
    float luma(int x, int y) const {
        const float* p = at(x, y);
        return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    }
};

/// Decodes a PNG with cairo; fails the test and returns an empty picture when it cannot.
Picture decode(const fs::path& path) {
    Picture pic;
    // The unique_ptr's deleter releases the surface on every return path. Cairo reports a failed
    // load through the surface status, which the check below reads.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
        cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << path << ": " << cairo_status_to_string(cairo_surface_status(s.get()));
        return pic;
    }
    const cairo_format_t format = cairo_image_surface_get_format(s.get());
    // Only these two formats store one 32-bit word per pixel, with alpha in the top byte and red,
    // green and blue below it, which is the layout the loop reads.
    EXPECT_TRUE(format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) << path;
    pic.width = cairo_image_surface_get_width(s.get());
    pic.height = cairo_image_surface_get_height(s.get());
    // Rows may be padded, so each row is found through the stride in bytes, not through width * 4.
    const int stride = cairo_image_surface_get_stride(s.get());
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    pic.rgba.reserve(static_cast<std::size_t>(pic.width * pic.height * 4));
    for (int y = 0; y < pic.height; ++y) {
        // Cairo stores each pixel as a native-endian 32-bit word, so reading it as uint32_t yields
        // 0xAARRGGBB on any byte order.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < pic.width; ++x) {
            const std::uint32_t p = row[x];
            // The top byte of RGB24 is undefined, so those pixels count as fully opaque.
            const float a = format == CAIRO_FORMAT_RGB24 ? 1.0f : ((p >> 24) & 0xFF) / 255.0f;
            for (int shift : {16, 8, 0}) {
                const float premultiplied = ((p >> shift) & 0xFF) / 255.0f;
                // Cairo keeps colour premultiplied by alpha, and dividing restores the straight
                // value: premultiplied 0.25 at alpha 0.5 becomes 0.5. A fully transparent pixel
                // has no recoverable colour and gets 0.
                pic.rgba.push_back(a > 0 ? premultiplied / a : 0.0f);
            }
            pic.rgba.push_back(a);
        }
    }
    return pic;
}

/// Mean brightness seen over black: colour weighted by coverage.
double meanShownBrightness(const Picture& pic) {
    // Each pixel's luma is weighted by its alpha, which is what it shows over black. The sum is
    // divided by all pixels, so transparent areas count as dark.
    double sum = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) sum += pic.luma(x, y) * pic.at(x, y)[3];
    return sum / (pic.width * pic.height);
}

/// Mean saturation (max - min component) of the pixels that are mostly opaque.
double meanSaturation(const Picture& pic) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const float* p = pic.at(x, y);
            // Pixels under 90% coverage are skipped so that edges and transparent areas do not
            // dilute the average; with no pixel left, the result is 0.
            if (p[3] < 0.9f) continue;
            sum += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            ++n;
        }
    return n ? sum / n : 0.0;
}

fs::path bundle() { return fs::path(VANTREL_TEST_BUNDLE_DIR); }

// Plain pictures are named i<n>.png and active ones i<n>i.png, so cellName(3, true) gives
// "i3i.png".
std::string cellName(int i, bool active) { return "i" + std::to_string(i) + (active ? "i" : "") + ".png"; }

// Lists both pictures of each loop plus the background tile, 67 names.
std::vector<std::string> allNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kLoopCount; ++i) {
        names.push_back(cellName(i, false));
        names.push_back(cellName(i, true));
    }
    names.push_back("BACKROUND.png");
    return names;
}

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A missing or unreadable file gives an empty string, not an error.
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(BundlePictures, EveryCellPictureIsASquareOfOneSizeAndDistinctFromTheOthers) {
    int size = 0;
    std::vector<std::string> contents;
    for (int i = 0; i < kLoopCount; ++i)
        for (bool active : {false, true}) {
            const fs::path path = bundle() / cellName(i, active);
            ASSERT_TRUE(fs::exists(path)) << path;
            const Picture pic = decode(path);
            ASSERT_GT(pic.width, 0) << path;
            EXPECT_EQ(pic.width, pic.height) << path;
            // The first picture fixes the size, and every later one must match it.
            if (size == 0) size = pic.width;
            EXPECT_EQ(pic.width, size) << path << " differs in size from i0.png";
            contents.push_back(readBytes(path));
        }
    // Large enough to stay sharp when shown at 120 points on a doubled display.
    EXPECT_GE(size, 240);
    // Sorting puts identical contents next to each other, so adjacent_find finds any duplicate
    // pair.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(std::adjacent_find(contents.begin(), contents.end()), contents.end())
        << "two cell pictures are identical";
}

TEST(BundlePictures, ActivePictureIsClearlyBrighterAndMoreVividThanThePlainOne) {
    for (int i = 0; i < kLoopCount; ++i) {
        const Picture plain = decode(bundle() / cellName(i, false));
        const Picture lit = decode(bundle() / cellName(i, true));
        // decode leaves the picture empty on failure, and the averages below would then mean
        // nothing.
        ASSERT_FALSE(plain.rgba.empty() || lit.rgba.empty());
        const double plainBright = meanShownBrightness(plain);
        const double litBright = meanShownBrightness(lit);
        // Both margins must hold: a plain picture at 0.1 needs the active one above 0.3, and a
        // plain one at 0.4 needs it above 0.72.
        EXPECT_GT(litBright, plainBright + 0.2) << "loop " << i;
        EXPECT_GT(litBright, 1.8 * plainBright) << "loop " << i;
        EXPECT_GT(meanSaturation(lit), meanSaturation(plain)) << "loop " << i;
    }
}

TEST(BundlePictures, BackgroundIsAnOpaqueDarkTexturedSquare) {
    const Picture tile = decode(bundle() / "BACKROUND.png");
    ASSERT_GT(tile.width, 16);
    ASSERT_EQ(tile.width, tile.height);
    double sum = 0, steps = 0;
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
            // The ASSERT stops at the first transparent pixel instead of reporting every one.
            ASSERT_FLOAT_EQ(tile.at(x, y)[3], 1.0f) << "transparent at " << x << "," << y;
            sum += tile.luma(x, y);
            // Texture is the mean absolute luma step between horizontal neighbours; a flat tile
            // gives 0.
            if (x > 0) steps += std::abs(tile.luma(x, y) - tile.luma(x - 1, y));
        }
    EXPECT_LT(sum / (tile.width * tile.height), 0.25) << "too light to sit behind the cells";
    EXPECT_GT(steps / (tile.width * tile.height), 0.005) << "flat, no texture";
}

// Laid side by side, tiles join without a seam exactly when the tile is one period of an endless
// pattern: the same pattern seen from any other position is the tile rolled round by that much.
// A cut-off shape or a gradient at an edge makes the rolled tile differ where its edges now meet.
TEST(BundlePictures, BackgroundTileRolledRoundEqualsThePatternSeenFromElsewhere) {
    const Picture tile = decode(bundle() / "BACKROUND.png");
    // The wrap below works modulo the tile width, so the bundled tile must have the painter's
    // size.
    ASSERT_EQ(tile.width, vantrel::pictures::kTileSize);
    const int n = tile.width;
    struct Origin { int x, y; };
    // The origins cover half a period, offsets along one axis only, and a negative offset that
    // exercises the wrap.
    for (const Origin o : {Origin{n / 2, n / 2}, Origin{37, 0}, Origin{0, 91}, Origin{-13, 5}}) {
        std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, n, n), cairo_surface_destroy);
        // The test expects painted pixel (x, y) to equal tile pixel (x + o.x, y + o.y), wrapped
        // into the tile.
        vantrel::pictures::paintBackground(s.get(), o.x, o.y);
        // Flushing finishes cairo's drawing before the pixel data is read directly.
        cairo_surface_flush(s.get());
        const unsigned char* data = cairo_image_surface_get_data(s.get());
        const int stride = cairo_image_surface_get_stride(s.get());
        int worst = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
                // Adding n after the first % turns a negative remainder positive. If n were 256
                // and o.x = -13, x = 0 would map to (-13 % 256 + 256) % 256 = 243.
                const float* want = tile.at(((x + o.x) % n + n) % n, ((y + o.y) % n + n) % n);
                for (int c = 0; c < 3; ++c) {
                    // Channels c = 0, 1 and 2 shift by 16, 8 and 0 bits, giving red, green and
                    // blue in the order of want.
                    const int got = static_cast<int>((p >> (16 - 8 * c)) & 0xFF);
                    worst = std::max(worst, std::abs(got - static_cast<int>(std::lround(want[c] * 255))));
                }
            }
        // Allows a difference of up to 2 out of 255 per channel.
        EXPECT_LE(worst, 2) << "seen from " << o.x << "," << o.y;
    }
}

class PictureGenerator : public ::testing::Test {
protected:

    /// Runs the generator with an output directory; returns its exit status, stderr in `err`.
    int run(const fs::path& out, std::string& err) {
        // Stderr goes to a file in the fixture's directory and is read back after the command
        // ends. Every path is wrapped in single quotes for the shell.
        const fs::path errFile = dir_ / "stderr.txt";
        const std::string cmd = std::string("'") + VANTREL_PICTUREGEN + "' '" + out.string() + "' 2>'" +
                                errFile.string() + "'";
        const int status = std::system(cmd.c_str());
        err = readBytes(errFile);
        // Returns the exit code, or -1 when the process did not exit normally, for example when a
        // signal ended it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    testsupport::TemporaryDirectory dir_{"vantrel-pictures-"};
};

TEST_F(PictureGenerator, DrawsTheSameFilesEveryRun) {
    std::string err;
    // The output directory does not exist beforehand, so this can pass only if the generator
    // creates it.
    ASSERT_EQ(run(dir_ / "out", err), 0) << err;
    for (const std::string& name : allNames())
        EXPECT_EQ(readBytes(dir_ / "out" / name), readBytes(bundle() / name)) << name << " differs between runs";
}

TEST_F(PictureGenerator, ReportsAnOutputPathItCannotUse) {
    const fs::path file = dir_ / "a-file";
    // Puts a regular file where a directory is expected. The generator must exit with 1, name the
    // path in its error output and leave the file's content unchanged.
    std::ofstream(file) << "not a directory";
    std::string err;
    EXPECT_EQ(run(file, err), 1);
    EXPECT_NE(err.find("a-file"), std::string::npos) << err;
    EXPECT_EQ(readBytes(file), "not a directory");
}
