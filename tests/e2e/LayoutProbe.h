#pragma once
// Reads the widget rectangles the application writes when VANTREL_LAYOUT_FILE is set.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace e2e {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  double centerX() const { return x + width / 2; }
  double centerY() const { return y + height / 2; }
};

/// One complete layout of the window: every line of the file by name.
struct Layout {
  std::map<std::string, Rect> rects;
  /// The rectangle written for `name` ("tempoSlider", "cell:7"), if any.
  std::optional<Rect> find(const std::string& name) const;
};

/// Waits until the file says the layout of the `screen`-th screen shown is complete (it has been
/// drawn and has stopped moving) and returns that layout; none on time-out.
std::optional<Layout> waitForLayout(const std::filesystem::path& file, int screen, std::chrono::milliseconds timeout);

}  // namespace e2e
