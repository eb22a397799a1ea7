#pragma once
// Writes mastered loops as 16-bit stereo WAV files.

#include <filesystem>
#include <string>

#include "MasterBus.h"

namespace vantrel::loops {

/// Writes `loop` to `path` as 44.1 kHz 16-bit stereo PCM, through a temporary file renamed into
/// place so a failed run never leaves a half-written loop. Returns an empty string on success,
/// else what went wrong.
std::string writeWav(const std::filesystem::path& path, const StereoBuffer& loop);

}  // namespace vantrel::loops
