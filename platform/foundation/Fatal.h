#pragma once
// The fatal report: one line on stderr, then the process aborts.
#include <string>

namespace foundation {

/// Writes "<source>:<line>: <category>: <message>" to stderr, puts pending user defaults on disk,
/// and aborts.
[[noreturn]] void fatalError(const std::string& category, const std::string& message,
                             const std::string& source, int line);

}  // namespace foundation
