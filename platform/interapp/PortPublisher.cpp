/*
 * Validates a sender port and tags the engine's JACK output ports with metadata describing it.
 * publish() checks, in order, the component type, a matching AudioComponents entry in the bundle's
 * Info.plist, that the port's audio unit plays through JACK, and that every engine output port is
 * registered. Only then does it write the same set of keys on each port, removing them from every
 * port touched when the server refuses one, and it finally names the engine's client after the
 * port. The caller owns the client; the publisher only borrows it.
 */
#include "PortPublisher.h"

#include <jack/metadata.h>
#include <jack/uuid.h>

#include "audio/AudioUnit.h"
#include "audio/OutputBackend.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDictionary.h"
#include "interapp/AudioComponentList.h"

namespace interapp {

namespace {

constexpr const char* kIntegerType = "http://www.w3.org/2001/XMLSchema#integer";

/// What a patchbay shows for one of the port's channels: "Loops Left", "Loops Right", or the
/// channel's number when there are not two.
std::string prettyName(const std::string& name, std::size_t channel, std::size_t channels) {
  // With three channels, "Loops" gives "Loops 1", "Loops 2" and "Loops 3"; any count other than
  // two is numbered from 1.
  if (channels == 2) return name + (channel == 0 ? " Left" : " Right");
  return name + " " + std::to_string(channel + 1);
}

/// "'abcd'" for messages.
std::string quoted(std::uint32_t code) { return "'" + stringFromFourCharCode(code) + "'"; }

}  // namespace

std::optional<DeclaredComponent> PortPublisher::findDeclaration(const AudioComponentDescription& description,
                                                               std::string* why) {
  // Info.plist is read again on each call, so the result follows the bundle's file as it is now.
  const auto path = foundation::NSBundle::mainBundle()->pathForResourceOfType("Info", "plist");
  const auto info = path ? foundation::NSDictionary::initWithContentsOfFile(*path) : nullptr;
  if (!info) {
    *why = "the bundle has no readable Info.plist";
    return std::nullopt;
  }
  // The first element matching all three codes wins; later duplicates are never seen.
  for (const auto& entry : readAudioComponents(*info)) {
    if (entry.type != description.componentType || entry.subtype != description.componentSubType ||
        entry.manufacturer != description.componentManufacturer) {
      continue;
    }
    return DeclaredComponent{entry.name, entry.version};
  }
  *why = "Info.plist declares no AudioComponents element with type " + quoted(description.componentType) +
         ", subtype " + quoted(description.componentSubType) + " and manufacturer " +
         quoted(description.componentManufacturer);
  return std::nullopt;
}

std::optional<std::vector<std::string>> PortPublisher::publish(const SenderPort& port, std::string* why) const {
  const auto& description = port.componentDescription();
  // Checked first, so a port of another type is rejected before Info.plist is read.
  if (description.componentType != kAudioUnitType_RemoteGenerator &&
      description.componentType != kAudioUnitType_RemoteInstrument) {
    *why = "its component type " + quoted(description.componentType) + " is neither 'aurg' nor 'auri'";
    return std::nullopt;
  }
  const auto declared = findDeclaration(description, why);
  if (!declared) return std::nullopt;
  const auto& unit = port.audioUnit();
  const audio::OutputBackend* backend = unit ? unit->backend() : nullptr;
  // A unit not yet claimed by a backend, or one on another backend, is refused with its backend's
  // name in the reason.
  if (!backend || backend->kind() != audio::OutputBackend::Kind::Jack) {
    *why = std::string("its audio unit does not play through JACK (output: ") +
           (!unit ? "no audio unit" : backend ? backend->name() : "none claimed yet") + ")";
    return std::nullopt;
  }
  const auto names = unit->outputPortNames();
  std::vector<jack_port_t*> ports;
  for (const auto& name : names) {
    jack_port_t* found = jack_port_by_name(client_, name.c_str());
    // A single missing port refuses the whole port before any metadata is written.
    if (!found) {
      *why = "the engine's JACK port " + name + " is not registered with the server";
      return std::nullopt;
    }
    ports.push_back(found);
  }
  if (ports.empty()) {
    *why = "its audio unit has no JACK output ports";
    return std::nullopt;
  }
  for (std::size_t index = 0; index < ports.size(); ++index) {
    const jack_uuid_t uuid = jack_port_uuid(ports[index]);
    // The && chain stops at the first refused key; the version key is written only when the
    // declaration carries a version.
    const bool written =
        setProperty(uuid, JACK_METADATA_PRETTY_NAME, prettyName(port.name(), index, ports.size()), nullptr) &&
        setProperty(uuid, JACK_METADATA_ORDER, std::to_string(index + 1), kIntegerType) &&
        setProperty(uuid, metadata::kType, stringFromFourCharCode(description.componentType), nullptr) &&
        setProperty(uuid, metadata::kSubType, stringFromFourCharCode(description.componentSubType), nullptr) &&
        setProperty(uuid, metadata::kManufacturer, stringFromFourCharCode(description.componentManufacturer), nullptr) &&
        setProperty(uuid, metadata::kName, declared->name, nullptr) &&
        setProperty(uuid, metadata::kTitle, port.title(), nullptr) &&
        (!declared->version || setProperty(uuid, metadata::kVersion, std::to_string(*declared->version), kIntegerType));
    if (!written) {
      // Every key is removed from all ports up to and including the failed one, so a refused
      // publish leaves none of its keys behind.
      for (std::size_t undone = 0; undone <= index; ++undone) removeProperties(jack_port_uuid(ports[undone]));
      *why = "the JACK server refused the metadata of " + names[index];
      return std::nullopt;
    }
  }
  // Done only after all channels were written; its own failure does not affect the result.
  nameClient(names.front(), port.name());
  return names;
}

void PortPublisher::removeProperties(jack_uuid_t subject) const {
  // The same key list publish() writes, so a rollback reaches each of them, the version key
  // included.
  for (const char* key : {JACK_METADATA_PRETTY_NAME, JACK_METADATA_ORDER, metadata::kType, metadata::kSubType,
                          metadata::kManufacturer, metadata::kName, metadata::kTitle, metadata::kVersion})
    jack_remove_property(client_, subject, key);
}

void PortPublisher::nameClient(const std::string& portName, const std::string& prettyName) const {
  // Best effort: a patchbay shows the engine's client under the component's name too.
  const std::string clientName = portName.substr(0, portName.find(':'));
  char* text = jack_get_uuid_for_client_name(client_, clientName.c_str());
  if (!text) return;
  jack_uuid_t uuid{};
  // An unparsable uuid or a refused property is ignored; the text is freed in either case.
  if (jack_uuid_parse(text, &uuid) == 0) setProperty(uuid, JACK_METADATA_PRETTY_NAME, prettyName, nullptr);
  jack_free(text);
}

bool PortPublisher::setProperty(jack_uuid_t subject, const char* key, const std::string& value,
                                const char* type) const {
  // The JACK call returns 0 on success, so any other value counts as refused.
  return jack_set_property(client_, subject, key, value.c_str(), type) == 0;
}

}  // namespace interapp
