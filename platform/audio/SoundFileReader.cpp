/*
 * Opens sound files through libsndfile behind one chain of checks, turning each failure into an
 * audio-domain error that carries a numbered code and the path. openChecked runs the checks in a
 * fixed order: existence, directory, open, format fields, empty, truncated header. It returns a
 * handle that closes the file when it goes out of scope. probeSoundFile takes only the format from
 * that handle, while readSoundFile also decodes every frame and fails when fewer come back.
 */
#include "SoundFileReader.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "AudioFile.h"

namespace audio {
namespace {

enum ErrorCode { kNotFound = 1, kUnreadable = 2, kNotAudio = 3, kTruncated = 4, kEmpty = 5 };

// The path is given both in the message and under the NSFilePath key.
foundation::NSErrorPtr makeError(ErrorCode code, const std::string& path, const std::string& cause) {
  return std::make_shared<foundation::NSError>(kAudioErrorDomain, code,
                                               "Cannot read audio file \"" + path + "\": " + cause,
                                               foundation::Dictionary{{"NSFilePath", path}});
}

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// libsndfile opens a file whose audio chunk is shorter than its header says, and quietly plays
// what is there; its log records the mismatch as "(should be N)" on that chunk's line.
bool headerClaimsMoreData(SNDFILE* file) {
  // Zeroed, so the log text is terminated whatever length libsndfile writes.
  char log[8192] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    // A prefix test: only lines that begin with the WAV "data" or AIFF "SSND" chunk name count.
    const bool audioChunk = line.rfind("data", 0) == 0 || line.rfind("SSND", 0) == 0;
    if (audioChunk && line.find("should be") != std::string::npos) return true;
  }
  return false;
}

SndfilePtr openChecked(const std::string& path, SF_INFO* info, foundation::NSErrorPtr* error) {
  std::error_code ec;
  // Passing `ec` keeps filesystem errors from throwing; if existence cannot be checked, the file
  // is reported as not found.
  if (!std::filesystem::exists(path, ec)) {
    foundation::setError(error, makeError(kNotFound, path, "no such file"));
    return nullptr;
  }
  if (std::filesystem::is_directory(path, ec)) {
    foundation::setError(error, makeError(kUnreadable, path, "it is a directory"));
    return nullptr;
  }
  *info = SF_INFO{};
  SndfilePtr file(sf_open(path.c_str(), SFM_READ, info));
  if (!file) {
    // With no handle, the error of the failed open is read globally. A system error, such as a
    // denied permission, counts as unreadable, and anything else as not audio.
    const int code = sf_error(nullptr);
    const std::string cause = sf_strerror(nullptr);
    if (code == SF_ERR_SYSTEM) {
      foundation::setError(error, makeError(kUnreadable, path, cause));
    } else {
      foundation::setError(error, makeError(kNotAudio, path, "not a readable audio file (" + cause + ")"));
    }
    return nullptr;
  }
  if (info->channels <= 0 || info->samplerate <= 0) {
    foundation::setError(error, makeError(kNotAudio, path, "no channels or no sample rate"));
    return nullptr;
  }
  if (info->frames <= 0) {
    foundation::setError(error, makeError(kEmpty, path, "it holds no audio frames"));
    return nullptr;
  }
  // Runs last, since the log is read from a file that is already open.
  if (headerClaimsMoreData(file.get())) {
    foundation::setError(error, makeError(kTruncated, path, "the file is truncated"));
    return nullptr;
  }
  return file;
}

}  // namespace

bool probeSoundFile(const std::string& path, DecodedAudio* format, foundation::NSErrorPtr* error) {
  SF_INFO info;
  SndfilePtr file = openChecked(path, &info, error);
  if (!file) return false;
  format->frames = info.frames;
  format->sampleRate = info.samplerate;
  format->channels = info.channels;
  return true;
}

bool readSoundFile(const std::string& path, DecodedAudio* audio, foundation::NSErrorPtr* error) {
  SF_INFO info;
  SndfilePtr file = openChecked(path, &info, error);
  if (!file) return false;
  audio->frames = info.frames;
  audio->sampleRate = info.samplerate;
  audio->channels = info.channels;
  // Frames times channels: 1000 stereo frames take 2000 floats.
  audio->interleaved.resize(static_cast<std::size_t>(info.frames) * info.channels);
  const sf_count_t read = sf_readf_float(file.get(), audio->interleaved.data(), info.frames);
  // A short read gives libsndfile's own message when it has one, and "truncated" otherwise.
  if (read != info.frames) {
    const std::string cause = sf_error(file.get()) ? sf_strerror(file.get()) : "the file is truncated";
    foundation::setError(error, makeError(kTruncated, path, cause));
    return false;
  }
  return true;
}

}  // namespace audio
