#pragma once
// The user's base directories as the XDG base directory rules give them.
#include <filesystem>

namespace foundation {

/// $XDG_CONFIG_HOME when it is an absolute path (relative values are ignored), else ~/.config.
std::filesystem::path userConfigDirectory();
/// $XDG_DATA_HOME when it is an absolute path (relative values are ignored), else ~/.local/share.
std::filesystem::path userDataDirectory();

}  // namespace foundation
