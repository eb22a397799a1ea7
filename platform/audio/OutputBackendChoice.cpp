// Which output device the session claims: the one VANTREL_AUDIO names, or the first that opens
// of JACK, ALSA's default device and the null device. The backend handed back is already open.
#include <cstdlib>
#include <string>

#include "AlsaBackend.h"
#include "JackBackend.h"
#include "NullBackend.h"
#include "OutputBackend.h"

namespace audio {

namespace {

/// Opens the backend; null (with the error filled in) when it cannot be had.
std::unique_ptr<OutputBackend> opened(std::unique_ptr<OutputBackend> backend, foundation::NSErrorPtr* error) {
  if (!backend->open(error)) return nullptr;
  return backend;
}

std::unique_ptr<OutputBackend> make(const std::string& kind, const std::string& clientName, double sampleRate,
                                    std::uint32_t blockFrames) {
  if (kind == "jack") return std::make_unique<JackBackend>(clientName);
  if (kind == "alsa") return std::make_unique<AlsaBackend>(sampleRate, blockFrames);
  return std::make_unique<NullBackend>(sampleRate, blockFrames, NullBackend::Mode::RealTime);
}

}  // namespace

std::unique_ptr<OutputBackend> chooseOutputBackend(const std::string& clientName, double preferredSampleRate,
                                                   std::uint32_t preferredBlockFrames,
                                                   foundation::NSErrorPtr* error) {
  const char* forced = std::getenv("VANTREL_AUDIO");
  const std::string kind = forced ? forced : "";
  if (kind == "jack" || kind == "alsa" || kind == "null") {
    foundation::NSErrorPtr failure;
    auto backend = opened(make(kind, clientName, preferredSampleRate, preferredBlockFrames), &failure);
    if (!backend) {
      const std::string why = failure ? failure->localizedDescription() : "it could not be opened";
      foundation::setError(error, std::make_shared<foundation::NSError>(
                                      "VantrelAudioErrorDomain", 3, "VANTREL_AUDIO=" + kind + " was asked for: " + why));
    }
    return backend;
  }
  if (!kind.empty()) {
    foundation::setError(error, std::make_shared<foundation::NSError>(
                                    "VantrelAudioErrorDomain", 4,
                                    "VANTREL_AUDIO=" + kind + " names no output; use jack, alsa or null"));
    return nullptr;
  }
  for (const char* candidate : {"jack", "alsa", "null"}) {
    if (auto backend = opened(make(candidate, clientName, preferredSampleRate, preferredBlockFrames), nullptr))
      return backend;
  }
  foundation::setError(error, std::make_shared<foundation::NSError>("VantrelAudioErrorDomain", 5,
                                                                    "no audio output could be opened"));
  return nullptr;
}

}  // namespace audio
