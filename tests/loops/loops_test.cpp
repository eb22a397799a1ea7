#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "TemporaryDirectory.h"
#include "Dsp.h"
#include "LoopCatalog.h"
#include "LoopRenderer.h"
#include "MasterBus.h"

namespace fs = std::filesystem;
using namespace vantrel::loops;

namespace {

/// A WAV file as libsndfile reports it, with its samples interleaved.
struct Wav {
    SF_INFO info{};
    std::vector<short> pcm;
    /// Sample of a channel at a frame, the frame taken round the loop.
    int at(long frame, int channel) const {
        const long n = static_cast<long>(info.frames);
        return pcm[static_cast<std::size_t>(((frame % n + n) % n) * 2 + channel)];
    }
};

Wav readWav(const fs::path& path) {
    Wav w;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &w.info);
    if (!f) {
        ADD_FAILURE() << "cannot open " << path << ": " << sf_strerror(nullptr);
        return w;
    }
    w.pcm.resize(static_cast<std::size_t>(w.info.frames * w.info.channels));
    EXPECT_EQ(sf_readf_short(f, w.pcm.data(), w.info.frames), w.info.frames);
    sf_close(f);
    return w;
}

fs::path bundleLoop(std::size_t index) { return fs::path(VANTREL_TEST_BUNDLE_DIR) / ("s" + std::to_string(index) + ".wav"); }

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// Runs the generator with one argument; returns its exit status and what it printed.
int runGenerator(const std::string& arg, std::string& output) {
    const std::string cmd = std::string("'") + VANTREL_LOOPGEN + "' '" + arg + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) output += buf;
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t frames(double seconds) { return static_cast<std::size_t>(seconds * 44100.0); }

double rms(const std::vector<float>& x, std::size_t from, std::size_t count) {
    double e = 0;
    for (std::size_t i = 0; i < count; ++i) e += double(x[(from + i) % x.size()]) * x[(from + i) % x.size()];
    return std::sqrt(e / static_cast<double>(count));
}

}  // namespace

// ---- every generated loop in the bundle ----

class BundleLoop : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BundleLoop, IsStereo16BitCdRateOfItsEntrysLength) {
    const LoopEntry& entry = kLoops[GetParam()];
    const Wav w = readWav(bundleLoop(GetParam()));
    EXPECT_EQ(w.info.samplerate, 44100);
    EXPECT_EQ(w.info.channels, 2);
    EXPECT_EQ(w.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_NEAR(static_cast<double>(w.info.frames), entry.bars * 4 * 60.0 / entry.bpm * 44100.0, 1.0) << entry.name;
}

TEST_P(BundleLoop, IsAudibleInBothChannelsAndNeverClips) {
    const Wav w = readWav(bundleLoop(GetParam()));
    ASSERT_GT(w.info.frames, 0);
    for (int c = 0; c < 2; ++c) {
        double energy = 0;
        int run = 0, longestRun = 0;
        for (long i = 0; i < w.info.frames; ++i) {
            const int s = w.at(i, c);
            energy += double(s) * s;
            run = std::abs(s) >= 32000 ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
        const double level = std::sqrt(energy / static_cast<double>(w.info.frames)) / 32768.0;
        EXPECT_GT(level, 0.03) << "channel " << c << " is nearly silent";  // about -30 dBFS
        EXPECT_LT(longestRun, 2) << "channel " << c << " sits at full scale";
    }
}

TEST_P(BundleLoop, JoinsWithoutAJumpAtTheSeam) {
    // Played round and round, the step from the last frame to the first must look like the steps
    // just before it: a cut-off tail, a fade or a level change there shows up as a jump.
    const Wav w = readWav(bundleLoop(GetParam()));
    const long n = w.info.frames;
    ASSERT_GT(n, 64);
    for (int c = 0; c < 2; ++c) {
        int local = 0;
        for (long i = n - 64; i < n - 1; ++i) local = std::max(local, std::abs(w.at(i + 1, c) - w.at(i, c)));
        const int seam = std::abs(w.at(0, c) - w.at(n - 1, c));
        EXPECT_LE(seam, local * 3 / 2 + 32) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(AllLoops, BundleLoop, ::testing::Range<std::size_t>(0, kLoops.size()));

TEST(LoopSet, ThirtyThreeDistinctLoopsAcrossTemposAndLengths) {
    ASSERT_EQ(kLoops.size(), 33u);
    std::set<std::string> contents;
    std::set<int> bars;
    int slowest = 1000, fastest = 0;
    for (std::size_t i = 0; i < kLoops.size(); ++i) {
        contents.insert(fileBytes(bundleLoop(i)));
        bars.insert(kLoops[i].bars);
        slowest = std::min(slowest, kLoops[i].bpm);
        fastest = std::max(fastest, kLoops[i].bpm);
    }
    EXPECT_EQ(contents.size(), kLoops.size());
    EXPECT_EQ(bars, (std::set<int>{1, 2, 4}));
    EXPECT_GE(slowest, 70);
    EXPECT_LE(fastest, 160);
    EXPECT_GE(fastest - slowest, 60) << "tempos should spread across the range";
}

TEST(LoopCatalogText, RowsRepeatSkipBarLinesAndReadTheirVelocities) {
    constexpr LoopEntry e{"t", 120, 2, 8, 50, 0, "K:X.o.....|x......X H:x."};
    static_assert(isValidEntry(e));
    EXPECT_EQ(rowFor(e, 'K'), "X.o.....|x......X");
    EXPECT_EQ(rowFor(e, 'S'), "");
    const char kick[] = {'X', '.', 'o', '.', '.', '.', '.', '.', 'x', '.', '.', '.', '.', '.', '.', 'X'};
    for (int step = 0; step < 16; ++step) EXPECT_EQ(cellAt(rowFor(e, 'K'), step), kick[step]) << step;
    EXPECT_EQ(cellAt(rowFor(e, 'H'), 6), 'x');  // a two-cell row repeats
    EXPECT_EQ(cellAt(rowFor(e, 'H'), 7), '.');
    EXPECT_GT(cellVelocity('X'), cellVelocity('x'));
    EXPECT_GT(cellVelocity('x'), cellVelocity('o'));
    EXPECT_EQ(cellVelocity('.'), 0.0f);
    // Rows that do not fit the grid, unknown letters and bar lines off the bar are refused.
    static_assert(isValidEntry({"t", 120, 1, 8, 50, 0, "K:X..."}));
    static_assert(!isValidEntry({"t", 120, 1, 8, 50, 0, "K:X.."}));
    static_assert(!isValidEntry({"t", 120, 1, 8, 50, 0, "Q:X..."}));
    static_assert(!isValidEntry({"t", 120, 2, 8, 50, 0, "K:X...|..X.......X."}));
    static_assert(!isValidEntry({"t", 200, 1, 8, 50, 0, "K:X..."}));
}

// ---- the generator program ----

TEST(LoopGenerator, WritesTheSameBytesOnEveryRun) {
    testsupport::TemporaryDirectory a, b;
    std::string out;
    ASSERT_EQ(runGenerator(a.path().string(), out), 0) << out;
    ASSERT_EQ(runGenerator(b.path().string(), out), 0) << out;
    for (std::size_t i = 0; i < kLoops.size(); ++i) {
        const std::string name = "s" + std::to_string(i) + ".wav";
        const std::string first = fileBytes(a.path() / name);
        ASSERT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, fileBytes(b.path() / name)) << name;
        EXPECT_EQ(first, fileBytes(bundleLoop(i))) << name << " differs from the bundle's";
    }
    // Only the loops are left behind, no temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(a.path()), fs::directory_iterator()), 33);
}

TEST(LoopGenerator, FailsWithAMessageWhenItCannotWrite) {
    testsupport::TemporaryDirectory dir;
    const fs::path blocker = dir.path() / "not-a-directory";
    std::ofstream(blocker) << "x";
    std::string out;
    EXPECT_EQ(runGenerator(blocker.string(), out), 1);
    EXPECT_NE(out.find(blocker.string()), std::string::npos) << out;

    std::string usage;
    const std::string cmd = std::string("'") + VANTREL_LOOPGEN + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    while (fgets(buf, sizeof buf, p)) usage += buf;
    EXPECT_NE(pclose(p), 0);
    EXPECT_NE(usage.find("usage"), std::string::npos) << usage;
}

// ---- the renderer on small hand-made patterns ----

/// A loop entry around one pattern row, on the drum machine kit (no human timing spread).
LoopEntry single(std::string_view pattern, int bpm = 120, int stepsPerBar = 16, int swing = 50, int bars = 1) {
    return {"test", bpm, bars, stepsPerBar, swing, 3, pattern};
}

/// First frame whose level in either channel passes a fraction of the loop's peak.
std::size_t onset(const StereoBuffer& b, float fraction) {
    float peak = 0;
    for (std::size_t i = 0; i < b.left.size(); ++i) peak = std::max({peak, std::fabs(b.left[i]), std::fabs(b.right[i])});
    for (std::size_t i = 0; i < b.left.size(); ++i)
        if (std::max(std::fabs(b.left[i]), std::fabs(b.right[i])) >= fraction * peak) return i;
    return b.left.size();
}

TEST(LoopRenderer, PlacesEachStrokeOnItsGridStepWithSwing) {
    struct Case {
        std::string_view pattern;
        int stepsPerBar, swing, bars;
        double expectedStep;  // in grid steps from the loop start
    };
    const Case cases[] = {
        {"R:....x...........", 16, 50, 1, 4.0},            // straight sixteenths
        {"R:.....x..........", 16, 66, 1, 5.0 + 0.32},     // an off-step delayed by the swing
        {"R:......x.........", 16, 66, 1, 6.0},            // an on-step is not swung
        {"R:.......x....", 12, 50, 1, 7.0},                // triplet grid
        {"R:................|........x.......", 16, 50, 2, 24.0},  // second bar
    };
    for (const auto& c : cases) {
        const LoopEntry e = single(c.pattern, 120, c.stepsPerBar, c.swing, c.bars);
        const StereoBuffer b = renderLoop(e, 1);
        ASSERT_EQ(b.left.size(), loopFrames(e));
        const double stepFrames = static_cast<double>(loopFrames(e)) / loopSteps(e);
        EXPECT_NEAR(static_cast<double>(onset(b, 0.05f)), c.expectedStep * stepFrames, 30.0) << c.pattern;
    }
}

TEST(LoopRenderer, OpensOnItsDownbeat) {
    // The first stroke starts at the first frame, whole: near silence there, full level a few
    // milliseconds in.
    const StereoBuffer b = renderLoop(single("K:X..............."), 1);
    float peak = 0;
    for (float s : b.left) peak = std::max(peak, std::fabs(s));
    EXPECT_LT(std::fabs(b.left[0]), 0.02f * peak);
    EXPECT_GT(rms(b.left, 0, frames(0.01)), 0.2 * peak);
}

TEST(LoopRenderer, WrapsRingingTailsRoundToTheStart) {
    // A long sound struck near the end keeps ringing through the seam into the start: the level
    // on both sides of the seam matches and the step across it is an ordinary one.
    const std::string_view lateStrokes[] = {"Z:...............X", "F:...............X", "O:...............X",
                                            "Y:...............X", "C:...............X"};
    for (std::string_view pattern : lateStrokes) {
        const StereoBuffer b = renderLoop(single(pattern, 160), 1);
        const std::size_t n = b.left.size(), window = frames(0.005);
        const double before = rms(b.left, n - window, window), after = rms(b.left, 0, window);
        ASSERT_GT(before, 1e-3) << pattern;
        EXPECT_GT(after, 0.5 * before) << pattern << ": the start lacks the tail";
        EXPECT_LT(after, 2.0 * before) << pattern;
        EXPECT_LT(std::fabs(b.left[0] - b.left[n - 1]), 4 * before) << pattern;
    }
}

TEST(LoopRenderer, SameSeedSameAudioOtherSeedOtherStrokes) {
    const LoopEntry e = kLoops[1];
    const StereoBuffer a = renderLoop(e, 7), b = renderLoop(e, 7), c = renderLoop(e, 8);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_NE(a.left, c.left);
}

TEST(MasterBus, KeepsPeaksUnderTheCeilingEvenAcrossTheSeam) {
    // Spikes at the first and last frames and a loud burst straddling the seam: the look-ahead
    // runs round the circle, so none escapes.
    const std::size_t n = 20000;
    StereoBuffer b{std::vector<float>(n), std::vector<float>(n)};
    vantrel::loops::Rng rng(3);
    for (std::size_t i = 0; i < n; ++i) b.left[i] = b.right[i] = 0.05f * rng.bipolar();
    b.left[0] = 3.0f;
    b.right[n - 1] = -4.0f;
    for (std::size_t i = n - 30; i < n + 30; ++i) b.left[i % n] += 2.0f * std::sin(0.3f * i);
    MasterSettings s;
    master(b, s);
    float peak = 0;
    for (std::size_t i = 0; i < n; ++i) peak = std::max({peak, std::fabs(b.left[i]), std::fabs(b.right[i])});
    EXPECT_LE(peak, s.ceiling);
    EXPECT_GT(peak, 0.5f * s.ceiling);
}
