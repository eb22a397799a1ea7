/*
 * Small launch helpers that turn results into console text: the controller's launch line,
 * component reading with each problem echoed, and the session-failure line.
 */
#include "LaunchSupport.h"

#include <iostream>

#include "interapp/AudioComponentList.h"

namespace vantrel {

std::string launchLine(const std::shared_ptr<foundation::NSObject>& controller) {
  std::string line = "Starting audiobus stuff:";
  // For a controller described as X, the line reads Starting audiobus stuff:Optional("X"), with no
  // space after the colon.
  line += controller ? "Optional(\"" + controller->description() + "\")" : "nil";
  return line;
}

std::vector<AudioComponentEntry> readAudioComponents(const foundation::NSDictionary& info) {
  std::vector<std::string> problems;
  auto entries = interapp::readAudioComponents(info, &problems);
  for (const auto& problem : problems) std::cerr << "Vantrel: " << problem << std::endl;
  return entries;
}

void reportSessionFailure(const std::string& what, const foundation::NSErrorPtr& error) {
  std::cerr << "Vantrel: the audio session could not be " << what << " ("
            << (error ? error->localizedDescription() : std::string("no reason given"))
            << "); inter-app audio is not published" << std::endl;
}

}  // namespace vantrel
