#pragma once
// Reads the widget rectangles the application writes when VANTREL_LAYOUT_FILE is set.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace e2e {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  double centerX() const { return x + width / 2; }
  double centerY() const { return y + height / 2; }
};

/// The latest rectangle written for `name` ("tempoSlider", "cell:7"), waiting for it to appear.
std::optional<Rect> waitForRect(const std::filesystem::path& file, const std::string& name,
                                std::chrono::milliseconds timeout);

}  // namespace e2e
