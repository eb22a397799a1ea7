/*
 * Renders Value trees as Swift-style debug text. Describer visits the variant: strings go through
 * quoted and reals through real, while arrays and dictionaries recurse through description and
 * describe.
 */
#include "Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace foundation {

namespace {

// A string as a debugger prints it: in double quotes, with quotes, backslashes and
// control characters escaped.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escape[16];
          std::snprintf(escape, sizeof escape, "\\u{%x}", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Shortest text that reads back as the same double; whole numbers keep a ".0".
std::string real(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  std::string text(buffer, result.ptr);
  // to_chars gives "2" for 2.0, which gains ".0"; text that already has a point or an exponent,
  // such as "0.5" or "1e+20", is kept as it is.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

struct Describer {
  std::string operator()(bool b) const { return b ? "true" : "false"; }
  std::string operator()(std::int64_t i) const { return std::to_string(i); }
  std::string operator()(double d) const { return real(d); }
  std::string operator()(const std::string& s) const { return quoted(s); }
  // Data shows only its length, for example "3 bytes", and never its contents.
  std::string operator()(const Data& d) const { return std::to_string(d.size()) + " bytes"; }
  std::string operator()(const Array& a) const {
    std::string out = "[";
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i) out += ", ";
      out += a[i].description();
    }
    return out + "]";
  }
  std::string operator()(const Dictionary& d) const { return describe(d); }
};

}  // namespace

std::string Value::description() const { return std::visit(Describer{}, v_); }

std::string describe(const Dictionary& dictionary) {
  // std::map iterates in key order, so {"b": 2, "a": true} prints as ["a": true, "b": 2].
  if (dictionary.empty()) return "[:]";
  std::string out = "[";
  bool first = true;
  for (const auto& [key, value] : dictionary) {
    if (!first) out += ", ";
    first = false;
    out += quoted(key) + ": " + value.description();
  }
  return out + "]";
}

}  // namespace foundation
