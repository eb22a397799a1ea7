/*
 * Converts a float stereo buffer to interleaved 16-bit samples and writes them with libsndfile to
 * a sibling file ending in .part. That file is renamed onto the target only when both the write
 * and the close succeed.
 */
#include "WavWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <vector>

#include "Dsp.h"

namespace vantrel::loops {

std::string writeWav(const std::filesystem::path& path, const StereoBuffer& loop) {
    const std::size_t frames = loop.left.size();
    std::vector<short> pcm(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // Samples are scaled by 32767 and clamped symmetrically, so 1.0 gives 32767, -1.0 gives
        // -32767 and anything beyond ±1 clips. The right channel is read for as many frames as the
        // left holds.
        pcm[2 * i] = static_cast<short>(std::clamp(std::lround(loop.left[i] * 32767.0f), -32767L, 32767L));
        pcm[2 * i + 1] = static_cast<short>(std::clamp(std::lround(loop.right[i] * 32767.0f), -32767L, 32767L));
    }

    const std::filesystem::path temp = path.string() + ".part";
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(temp.c_str(), SFM_WRITE, &info);
    if (!file) return "cannot create " + temp.string() + ": " + sf_strerror(nullptr);
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const sf_count_t written = sf_writef_short(file, pcm.data(), static_cast<sf_count_t>(frames));
    std::string error;
    if (written != static_cast<sf_count_t>(frames)) error = "short write to " + temp.string() + ": " + sf_strerror(file);
    // A close failure is reported only when no write error came first, so the earlier message
    // wins.
    if (sf_close(file) != 0 && error.empty()) error = "cannot finish " + temp.string();
    std::error_code ec;
    if (error.empty()) {
        std::filesystem::rename(temp, path, ec);
        if (ec) error = "cannot move " + temp.string() + " to " + path.string() + ": " + ec.message();
    }
    // On any failure the partial file is removed, and an error from that removal is ignored.
    if (!error.empty()) std::filesystem::remove(temp, ec);
    return error;
}

}  // namespace vantrel::loops
