// Which output device the session claims: the one VANTREL_AUDIO names, or the first that opens
// of JACK, ALSA's default device and the null device. The backend handed back is already open.
#include <cstdlib>
#include <optional>
#include <string>

#include "AlsaBackend.h"
#include "JackBackend.h"
#include "NullBackend.h"
#include "OutputBackend.h"

namespace audio {

namespace {

using Kind = OutputBackend::Kind;

// Both fallback searches use this order. chooseOutputBackendAfter() relies on Null coming last,
// because it only tries the kinds after the lost one.
constexpr Kind kUsualOrder[] = {Kind::Jack, Kind::Alsa, Kind::Null};

/// The kind VANTREL_AUDIO names ("jack", "alsa", "null"); none for any other word.
std::optional<Kind> kindNamed(const std::string& name) {
  // The match is exact and case-sensitive, so "JACK" or " jack" names no kind.
  if (name == "jack") return Kind::Jack;
  if (name == "alsa") return Kind::Alsa;
  if (name == "null") return Kind::Null;
  return std::nullopt;
}

}  // namespace

// sampleRate and blockFrames reach only the ALSA and null backends; a JACK backend is built from
// the client name alone.
std::unique_ptr<OutputBackend> openOutputBackend(Kind kind, const std::string& clientName, double sampleRate,
                                                 std::uint32_t blockFrames, foundation::NSErrorPtr* error) {
  std::unique_ptr<OutputBackend> backend;
  if (kind == Kind::Jack) {
    backend = std::make_unique<JackBackend>(clientName);
  } else if (kind == Kind::Alsa) {
    backend = std::make_unique<AlsaBackend>(sampleRate, blockFrames);
  } else {
    backend = std::make_unique<NullBackend>(sampleRate, blockFrames, NullBackend::Mode::RealTime);
  }
  // A backend that fails to open is destroyed here, and none is returned.
  if (!backend->open(error)) return nullptr;
  return backend;
}

std::unique_ptr<OutputBackend> chooseOutputBackend(const std::string& clientName, double preferredSampleRate,
                                                   std::uint32_t preferredBlockFrames,
                                                   foundation::NSErrorPtr* error) {
  const char* forced = std::getenv("VANTREL_AUDIO");
  // An unset variable reads as empty, which leads to the automatic search below.
  const std::string name = forced ? forced : "";
  // A forced kind gets no fallback. If it fails, the error names the variable's value and gives
  // the backend's own reason when there is one, and no other kind is tried.
  if (const auto kind = kindNamed(name)) {
    foundation::NSErrorPtr failure;
    auto backend = openOutputBackend(*kind, clientName, preferredSampleRate, preferredBlockFrames, &failure);
    if (!backend) {
      const std::string why = failure ? failure->localizedDescription() : "it could not be opened";
      foundation::setError(error, std::make_shared<foundation::NSError>(
                                      "VantrelAudioErrorDomain", 3, "VANTREL_AUDIO=" + name + " was asked for: " + why));
    }
    return backend;
  }
  // A variable that is set but names no kind, such as "speakers", is an error rather than a quiet
  // fallback to the usual order.
  if (!name.empty()) {
    foundation::setError(error, std::make_shared<foundation::NSError>(
                                    "VantrelAudioErrorDomain", 4,
                                    "VANTREL_AUDIO=" + name + " names no output; use jack, alsa or null"));
    return nullptr;
  }
  // These attempts pass no error pointer, so a single message is reported only when all three
  // kinds fail.
  for (const Kind kind : kUsualOrder) {
    if (auto backend = openOutputBackend(kind, clientName, preferredSampleRate, preferredBlockFrames, nullptr))
      return backend;
  }
  foundation::setError(error, std::make_shared<foundation::NSError>("VantrelAudioErrorDomain", 5,
                                                                    "no audio output could be opened"));
  return nullptr;
}

std::unique_ptr<OutputBackend> chooseOutputBackendAfter(Kind lost, const std::string& clientName,
                                                        double preferredSampleRate,
                                                        std::uint32_t preferredBlockFrames) {
  // after becomes true at the lost kind, so the loop tries only later kinds. Losing Jack tries
  // Alsa and then Null, losing Alsa tries Null, and losing Null tries nothing in the loop.
  bool after = false;
  for (const Kind kind : kUsualOrder) {
    if (after) {
      if (auto backend = openOutputBackend(kind, clientName, preferredSampleRate, preferredBlockFrames, nullptr))
        return backend;
    }
    // after is set only after the check, so the loop never retries the lost kind itself.
    after = after || kind == lost;
  }
  // Nothing after the null device: another null device, which always opens.
  return openOutputBackend(Kind::Null, clientName, preferredSampleRate, preferredBlockFrames, nullptr);
}

}  // namespace audio
