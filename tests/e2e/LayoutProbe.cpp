#include "LayoutProbe.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

std::optional<Rect> waitForRect(const std::filesystem::path& file, const std::string& name,
                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::ifstream in(file);
    std::string line;
    std::optional<Rect> found;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string key;
      Rect rect;
      if (fields >> key >> rect.x >> rect.y >> rect.width >> rect.height && key == name) found = rect;
    }
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

}  // namespace e2e
