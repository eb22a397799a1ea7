#pragma once
// Publishing a sender port: the checks a port must pass, and the JACK metadata written on the
// engine's output ports for it.
#include <jack/jack.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SenderPort.h"

namespace interapp {

/// Metadata keys of our own, next to JACK's standard pretty-name and order keys.
namespace metadata {
inline constexpr const char* kType = "urn:vantrel:interapp#type";
inline constexpr const char* kSubType = "urn:vantrel:interapp#subtype";
inline constexpr const char* kManufacturer = "urn:vantrel:interapp#manufacturer";
inline constexpr const char* kVersion = "urn:vantrel:interapp#version";
inline constexpr const char* kName = "urn:vantrel:interapp#name";
inline constexpr const char* kTitle = "urn:vantrel:interapp#title";
}  // namespace metadata

/// The bundle's declaration of a component, as found under "AudioComponents".
struct DeclaredComponent {
  std::string name;
  std::optional<std::int64_t> version;
};

class PortPublisher {
 public:
  /// Publishes through `client`, which stays owned by the caller.
  explicit PortPublisher(jack_client_t* client) : client_(client) {}

  /// The bundle's component element whose type, subtype and manufacturer strings are the
  /// description's codes; none (with the reason) when Info.plist has no such element.
  static std::optional<DeclaredComponent> findDeclaration(const AudioComponentDescription& description,
                                                          std::string* why);
  /// Checks the port and writes its metadata on the engine's JACK output ports. Returns those
  /// ports' names, or none with the reason when the port breaks a requirement (nothing written).
  std::optional<std::vector<std::string>> publish(const SenderPort& port, std::string* why) const;

 private:
  /// Writes one property; false when the server refuses it.
  bool setProperty(jack_uuid_t subject, const char* key, const std::string& value, const char* type) const;
  /// Takes back every key publish() writes on a port.
  void removeProperties(jack_uuid_t subject) const;
  /// Gives the client that owns `portName` the pretty name as well.
  void nameClient(const std::string& portName, const std::string& prettyName) const;

  jack_client_t* client_;
};

}  // namespace interapp
