#include "UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace foundation {

namespace {

/// $HOME, else the password database's home, else the root.
std::filesystem::path homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

/// The variable's value when it is absolute, else the fallback below the home directory.
std::filesystem::path baseDirectory(const char* variable, const std::filesystem::path& fallback) {
  if (const char* dir = std::getenv(variable); dir && dir[0] == '/') return dir;
  return homeDirectory() / fallback;
}

}  // namespace

std::filesystem::path userConfigDirectory() { return baseDirectory("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path userDataDirectory() { return baseDirectory("XDG_DATA_HOME", std::filesystem::path(".local") / "share"); }

}  // namespace foundation
