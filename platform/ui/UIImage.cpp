/*
 * Loads PNG pictures into GDK textures. imageNamed builds a path inside the main bundle and caches
 * each successful load under that path. imageWithContentsOfFile decodes any file and prints decode
 * failures on stderr.
 */
#include "UIImage.h"

#include <gdkmm/texture.h>
#include <glibmm/error.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "foundation/NSBundle.h"

namespace ui {

UIImage::UIImage(std::string path, std::shared_ptr<Gdk::Texture> texture)
    : path_(std::move(path)), texture_(std::move(texture)) {}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
  const auto bundle = foundation::NSBundle::mainBundle();
  if (!bundle || name.empty()) return nullptr;
  // ".png" is appended to the name, so callers pass the name without an extension.
  const std::filesystem::path file = std::filesystem::path(bundle->bundlePath()) / (name + ".png");
  // Pictures by name are shared, as they are looked up again and again for the grid's cells.
  static std::map<std::string, std::shared_ptr<UIImage>> cache;
  const auto key = file.string();
  // A cache hit skips the file check, so a picture stays available even if its file later
  // disappears.
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  auto image = imageWithContentsOfFile(key);
  // Failures are never cached, so a missing or undecodable file is tried again on the next call.
  if (image) cache[key] = image;
  return image;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
  std::error_code ec;
  // Checked before decoding so that a missing path returns none quietly, without the stderr
  // message below.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  try {
    auto texture = Gdk::Texture::create_from_filename(path);
    if (!texture) return nullptr;
    return std::make_shared<UIImage>(path, std::move(texture));
  } catch (const Glib::Error& error) {
    std::cerr << "Vantrel: the picture " << path << " cannot be read: " << error.what() << std::endl;
    return nullptr;
  }
}

CGSize UIImage::size() const {
  // The texture's pixel width and height become the size directly.
  return {static_cast<CGFloat>(texture_->get_width()), static_cast<CGFloat>(texture_->get_height())};
}

}  // namespace ui
