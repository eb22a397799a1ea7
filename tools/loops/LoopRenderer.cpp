#include "LoopRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "DrumSynth.h"
#include "Room.h"

namespace vantrel::loops {

namespace {

/// One stroke: when (in frames from the loop start), what, how hard.
struct Hit {
    double frame;
    Voice voice;
    float velocity;
};

/// Places every cell of the pattern on the time line, with swing and a little human spread.
std::vector<Hit> scheduleHits(const LoopEntry& loop, const Kit& kit, std::size_t frames, Rng& rng) {
    std::vector<Hit> hits;
    const int steps = loopSteps(loop);
    const double stepFrames = static_cast<double>(frames) / steps;
    const double swingShift = 2.0 * stepFrames * (loop.swing - 50) / 100.0;
    const double spread = kit.humanizeMs * 0.35e-3 * kSampleRate;
    forEachRow(loop.pattern, [&](char letter, std::string_view cells) {
        const auto voice = voiceForLetter(letter);
        if (!voice) return;
        for (int step = 0; step < steps; ++step) {
            const float v = cellVelocity(cellAt(cells, step));
            if (v <= 0) continue;
            // The downbeat stays exactly on the first frame, so the loop opens on a whole
            // transient; every other stroke drifts a little, as a drummer's do.
            const double drift = spread * rng.gauss();
            double at = step * stepFrames + ((step % 2) ? swingShift : 0.0) + (step ? drift : 0.0);
            at = std::fmod(at + static_cast<double>(frames), static_cast<double>(frames));
            const float vel = v * static_cast<float>(1.0 + 0.5 * kit.velocitySpread * rng.gauss());
            hits.push_back({at, *voice, std::clamp(vel, 0.05f, 1.0f)});
        }
    });
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.frame < b.frame; });
    return hits;
}

/// How long a hit may ring before a later hit (going round the loop) cuts it off.
std::size_t ringFrames(const std::vector<Hit>& hits, std::size_t index, std::size_t frames) {
    const Hit& held = hits[index];
    double best = static_cast<double>(frames);
    for (std::size_t k = 1; k < hits.size(); ++k) {
        const Hit& next = hits[(index + k) % hits.size()];
        if (!chokes(next.voice, held.voice)) continue;
        double gap = next.frame - held.frame;
        if (gap <= 0) gap += static_cast<double>(frames);
        best = std::min(best, gap);
        break;
    }
    if (chokes(held.voice, held.voice)) best = std::min(best, static_cast<double>(frames));
    return static_cast<std::size_t>(best);
}

}  // namespace

std::size_t loopFrames(const LoopEntry& loop) {
    return static_cast<std::size_t>(std::llround(loopSeconds(loop) * kSampleRate));
}

StereoBuffer renderLoop(const LoopEntry& loop, std::uint64_t seed) {
    const Kit& kit = kitAt(loop.kit);
    const std::size_t frames = loopFrames(loop);
    StereoBuffer out{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
    std::vector<float> send(frames, 0.0f);

    Rng rng(seed);
    DrumSynth synth(kit, seed ^ 0xA5A5A5A5ull);
    const std::vector<Hit> hits = scheduleHits(loop, kit, frames, rng);
    std::vector<float> hit;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        synth.render(hits[i].voice, hits[i].velocity, ringFrames(hits, i, frames), hit);
        const VoiceMix mix = mixOf(hits[i].voice);
        const double angle = (mix.pan + 1.0) * kPi / 4.0;
        const float gl = static_cast<float>(std::cos(angle) * std::sqrt(2.0)) * mix.level;
        const float gr = static_cast<float>(std::sin(angle) * std::sqrt(2.0)) * mix.level;
        const float gs = mix.send * kit.roomSend;
        // Tails longer than the remaining loop wrap round to its start.
        std::size_t at = static_cast<std::size_t>(std::llround(hits[i].frame)) % frames;
        for (float s : hit) {
            out.left[at] += gl * s;
            out.right[at] += gr * s;
            send[at] += gs * s;
            if (++at == frames) at = 0;
        }
    }

    // Run the room round the loop until its decay from the first lap has died away, and keep the
    // last lap: the reverb entering the start is the tail of the loop's own end.
    Room room(kit.roomFeedback);
    const int laps = 1 + static_cast<int>(std::ceil(4.0 / loopSeconds(loop)));
    float l = 0, r = 0;
    for (int lap = 0; lap < laps; ++lap)
        for (std::size_t i = 0; i < frames; ++i) {
            room.process(send[i], l, r);
            if (lap == laps - 1) {
                out.left[i] += l;
                out.right[i] += r;
            }
        }

    MasterSettings settings;
    settings.toneHz = kit.toneHz;
    master(out, settings);
    return out;
}

}  // namespace vantrel::loops
