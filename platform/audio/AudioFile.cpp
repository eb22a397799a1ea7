/*
 * Opens an audio file by reading its header only, and refuses it before any decoding when the
 * header shows a sound too long or too large to be a loop. forReading checks the URL, asks
 * probeSoundFile for the format, runs tooLongBecause over that format, and sends every failure
 * through refuse. refuse writes one line on stderr and hands the error to the caller.
 * spokenDuration only formats the durations those messages quote.
 */
#include "AudioFile.h"

#include <cmath>
#include <iostream>

#include "SoundFileReader.h"

namespace audio {

namespace {

/// "2 h 5 min 3 s", "10 min", "4.2 s".
std::string spokenDuration(double seconds) {
  // Under a minute only seconds are shown, with one decimal: 4.23 gives "4.2 s".
  if (seconds < 60) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
  }
  // The fraction is dropped from here on: 3903.7 becomes 3903, which gives 1 h, 303 % 3600 / 60 =
  // 5 min and 3903 % 60 = 3 s, so "1 h 5 min 3 s".
  const auto whole = static_cast<long long>(std::floor(seconds));
  std::string text;
  if (whole >= 3600) text += std::to_string(whole / 3600) + " h ";
  // A zero part is left out, so 3605 gives "1 h 5 s".
  if (whole % 3600 >= 60) text += std::to_string(whole % 3600 / 60) + " min ";
  if (whole % 60) text += std::to_string(whole % 60) + " s ";
  // Every part ends in a space, and this drops the last one; text is never empty here, because at
  // 60 s or more either the hour or the minute part is present.
  text.pop_back();
  return text;
}

/// Why a sound of that format cannot be a loop; empty when it can.
std::string tooLongBecause(const DecodedAudio& format) {
  // A rate of zero or below counts as 0 s, so only the sample test below can refuse such a header.
  const double seconds = format.sampleRate > 0 ? static_cast<double>(format.frames) / format.sampleRate : 0.0;
  if (seconds > AudioFile::kMaximumSeconds)
    return "it lasts " + spokenDuration(seconds) + ", longer than a loop may last (" +
           spokenDuration(AudioFile::kMaximumSeconds) + ")";
  // The two limits are checked separately: 600 s at 96 kHz stereo passes the seconds test (600 is
  // not above 600), but 115,200,000 samples exceed 57,600,000 and are refused here.
  if (format.frames * format.channels > AudioFile::kMaximumSamples)
    return "it would decode to " + std::to_string(format.frames * format.channels) + " samples, more than a loop may (" +
           std::to_string(AudioFile::kMaximumSamples) + ", " + spokenDuration(AudioFile::kMaximumSeconds) +
           " of stereo at 48 kHz)";
  return {};
}

/// Sets the error and writes it on stderr.
std::shared_ptr<AudioFile> refuse(foundation::NSErrorPtr failure, foundation::NSErrorPtr* error) {
  // A probe that fails without an error still leaves the caller an error, code 2.
  if (!failure) failure = std::make_shared<foundation::NSError>(kAudioErrorDomain, 2, "Cannot read audio file");
  std::cerr << "AudioFile: " << failure->localizedDescription() << std::endl;
  foundation::setError(error, std::move(failure));
  return nullptr;
}

}  // namespace

std::shared_ptr<AudioFile> AudioFile::forReading(std::shared_ptr<foundation::NSURL> url,
                                                 foundation::NSErrorPtr* error) {
  // A missing URL and a URL that is not a file URL are both refused with code 6; the message names
  // the URL, or says that none was given.
  if (!url || !url->isFileURL()) {
    return refuse(std::make_shared<foundation::NSError>(
                      kAudioErrorDomain, 6,
                      "Cannot read audio file: " +
                          (url ? "\"" + url->absoluteString() + "\" is not a file URL" : std::string("no URL given"))),
                  error);
  }
  DecodedAudio format;
  foundation::NSErrorPtr failure;
  if (!probeSoundFile(url->path(), &format, &failure)) return refuse(failure, error);
  // Refused from the header alone: decoding a sound of hours would take minutes and gigabytes.
  if (const std::string why = tooLongBecause(format); !why.empty()) {
    // Code 9, with the path both in the message and under NSFilePath.
    return refuse(std::make_shared<foundation::NSError>(kAudioErrorDomain, 9,
                                                        "Cannot read audio file \"" + url->path() + "\": " + why,
                                                        foundation::Dictionary{{"NSFilePath", url->path()}}),
                  error);
  }
  // Only the header's frame count, rate and channel count are kept; no samples are loaded here.
  return std::make_shared<AudioFile>(std::move(url), format.frames, format.sampleRate, format.channels);
}

}  // namespace audio
