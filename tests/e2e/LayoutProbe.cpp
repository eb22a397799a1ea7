/*
 * Polls a text file whose lines hold a name and x, y, width, height, rereading it whole each time
 * until a "complete" entry carries the wanted screen number in its x field.
 */
#include "LayoutProbe.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

std::optional<Rect> Layout::find(const std::string& name) const {
  const auto found = rects.find(name);
  if (found == rects.end()) return std::nullopt;
  return found->second;
}

std::optional<Layout> waitForLayout(const std::filesystem::path& file, int screen, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::ifstream in(file);
    std::string line;
    Layout layout;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string key;
      Rect rect;
      // Lines that do not parse are skipped; a repeated name keeps its last rectangle.
      if (fields >> key >> rect.x >> rect.y >> rect.width >> rect.height) layout.rects[key] = rect;
    }
    const auto complete = layout.find("complete");
    if (complete && complete->x == screen) return layout;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

}  // namespace e2e
